#pragma once
// The setup's main menu: its picture, its loop, and the save and closing
// screen the loop ends in.

#include <string_view>

#include "setup/setup_state.h"

namespace setup {

inline constexpr std::string_view kVersion = "1.00a";

// Rows 5-15: the framed title boxes and the four items, in the current
// colours. Nothing outside these rows is touched.
void DrawMainMenu(SetupState& state);

// The selection bar of item 1-4 at its place.
void DrawMenuBar(SetupState& state, int item);

// Runs the menu (and the colour screen, which shares its loop) until Esc or
// "Return to DOS".
void RunMainMenu(SetupState& state);

// Saves PLARK.CFG (offering to pack first when packing is pending) and shows
// the closing screen; ends the program with exit code 0.
[[noreturn]] void SaveAndEnd(SetupState& state);

}  // namespace setup
