#pragma once
// The help viewer: a topic of PLSETUP.HLP in a framed, scrollable window
// over whatever the setup shows, put back exactly on Esc.

#include <string>
#include <string_view>

#include "setup/setup_state.h"

namespace setup {

// Shows the topic; returns on Esc with the screen and window as they were.
void ShowHelp(SetupState& state, std::string_view topic);

// One help line at the cursor: a leading "~" is dropped and the line shown in
// light blue, any other line in white. No line end.
void WriteHelpLine(SetupState& state, std::string_view line);

// The help file the setup reads: PLSETUP.HLP of the current directory, else
// the first one found in state.helpDirectories.
std::string HelpFilePath(const SetupState& state);

}  // namespace setup
