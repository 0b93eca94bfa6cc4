#pragma once
// The colour screen: the main menu as a live preview with a label beside
// each element, a sample input box, and one key per colour.

#include "setup/setup_state.h"

namespace setup {

// One pass, run by the main loop after it drew the menu: the help row, the
// sample box and the labels, then one key. Esc puts back the record taken on
// entry; Enter leaves the screen keeping the colours.
void ColorScreenPass(SetupState& state);

// Steps the colour that letter A-R edits (false for any other key).
bool StepColor(data::ConfigRecord& config, uint8_t key);

}  // namespace setup
