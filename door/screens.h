#pragma once
// The door's four fixed screens: the title, the main menu, the work screen
// that frames voting, results and booth creation, and the help screen.

namespace door {

class TextOutput;
struct Door;

void ShowTitleScreen(TextOutput& out);
// Item 3 is drawn dark grey when `itemThreeOpen` is false.
void ShowMainMenuScreen(TextOutput& out, bool itemThreeOpen);
void ShowWorkScreen(TextOutput& out);
// Draws the help and waits for one key.
void ShowHelpScreen(Door& door);

}  // namespace door
