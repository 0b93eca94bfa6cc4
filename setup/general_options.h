#pragma once
// The general options window: the filter switch and the four limits.

#include "setup/setup_state.h"

namespace setup {

// Edits the in-memory record until Esc or Enter; clears rows 18-24 after.
void GeneralOptions(SetupState& state);

}  // namespace setup
