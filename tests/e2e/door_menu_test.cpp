// The main menu's keys and rules, the help screen, and the screens' shape:
// full-width lines, the title's area, the configuration's colours.

#include "door_e2e.h"

namespace harness {
namespace {

// The foreground of a menu item the caller may not choose.
constexpr int kDarkGrey = 8;

TEST(DoorMenu, ACallerBelowMinSecToAddSeesItemThreeDarkAndTheBarSkipsIt) {
  Node node;
  node.config.MinSecToAdd = 50;
  // One below the limit, the closest value that must still be refused.
  node.dorinfo.security = "49";
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToMainMenu(door));
  EXPECT_EQ(caller.Screen().Fg(35, 13), kDarkGrey);
  EXPECT_TRUE(caller.Screen().ShowsAt("Enter New Topic", 35, 13));
  caller.Send("2");
  ASSERT_TRUE(WaitForItem(caller, 2));
  // From item 2 one down goes to 4, and the 8 below goes from 4 back to 2, so the skip is checked
  // in both directions. The arrow key after that must follow the same rule as the digit.
  caller.Send("2");
  ASSERT_TRUE(WaitForItem(caller, 4));
  caller.Send("8");
  ASSERT_TRUE(WaitForItem(caller, 2));
  caller.Send("\x1b[B");
  ASSERT_TRUE(WaitForItem(caller, 4));
  EXPECT_EQ(caller.Screen().Fg(35, 13), kDarkGrey);  // never redrawn in colour
}

TEST(DoorMenu, ACallerAtMinSecToAddMayAddTopics) {
  Node node;
  node.config.MinSecToAdd = 50;
  // Equal to the limit is enough; together with the 49 above this fixes the comparison at its
  // edge.
  node.dorinfo.security = "50";
  DoorProcess door(node.Door());
  ASSERT_TRUE(ToMainMenu(door));
  EXPECT_EQ(door.Caller().Screen().Fg(35, 13), 15);
  door.Caller().Send("22");
  ASSERT_TRUE(WaitForItem(door.Caller(), 3));
}

TEST(DoorMenu, ArrowsDigitsAndWrapping) {
  Node node;
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToMainMenu(door));
  struct Step {
    const char* keys;
    int item;
  };
  // Each step starts where the one before left the bar, so the order matters and a new step
  // changes what those after it must expect.
  const Step steps[] = {
      {"\x1b[A", 4},  // up from 1 wraps to 4
      {"\x1b[B", 1},  // down from 4 wraps to 1
      {"2", 2},
      {"8", 1},
      {"\x1b[C", 1},  // right and left are no commands
      {"\x1b[D", 1},
      {"Vv9x\t", 1},   // nor are other keys
      {"\x1b[[B", 2},  // each "[" is skipped
      {"\x1bOB", 3},   // application-mode cursor keys
      {"\x1bOA", 2},
      {"\x1b[1;5B", 3},  // a cursor key with Ctrl is still the cursor key
      {"\x1b[1;2A", 2},
      {"\x1bOP\x1b[15~\x1b[2;5~\x1bOC", 2},  // other sequences are swallowed whole
      {"\x1bx", 2},  // Esc followed by another key: Esc, its key consumed...
  };
  for (const Step& step : steps) {
    caller.Send(step.keys);
    // This last step leaves the menu, so there is no bar to wait for and its effect is checked
    // after the loop.
    if (std::string(step.keys) == "\x1bx") break;
    // Keys that must not move the bar would satisfy WaitForItem at once, before the door has read
    // them. Waiting for quiet first gives a wrong move time to show.
    ASSERT_TRUE(Settled(door));
    ASSERT_TRUE(WaitForItem(caller, step.item)) << Escaped(step.keys);
  }
  // ... and so the door is left.
  ASSERT_TRUE(caller.WaitForTextAnywhere("Please wait..."));
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(DoorMenu, EscAloneLeavesTheDoor) {
  Node node;
  DoorProcess door(node.Door());
  ASSERT_TRUE(ToMainMenu(door));
  // Nothing follows the Esc, so the door has to take it as a key of its own and not wait for the
  // rest of a cursor sequence.
  door.Caller().Send("\x1b");
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere("Performing userfile cleanup"));
  EXPECT_EQ(door.WaitForExit(), 0);
  // The node was written without users, so this record is the caller's own, and it outlasts the
  // cleanup.
  EXPECT_EQ(node.ReadUsers().size(), 1u);
}

TEST(DoorMenu, TheSysopsCursorKeysMoveTheBarToo) {
  Node node;
  DoorProcess door(node.Door());
  ASSERT_TRUE(ToMainMenu(door));
  // The keys go in at the console while the bar is watched on the caller's screen, so both sides
  // must act on the same menu.
  door.Console().SendKey(Key::Down);
  ASSERT_TRUE(WaitForItem(door.Caller(), 2));
  door.Console().SendKey(Key::Up);
  ASSERT_TRUE(WaitForItem(door.Caller(), 1));
  door.Console().SendKey(Key::Up);
  ASSERT_TRUE(WaitForItem(door.Caller(), 4));
}

TEST(DoorMenu, SpaceShowsTheHelpAndAKeyReturnsToTheSameItem) {
  Node node;
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToMainMenu(door));
  // The bar is moved to item 2 before the help opens; from item 1 a menu that merely started
  // afresh would pass as well.
  caller.Send("2 ");
  ASSERT_TRUE(caller.WaitForText("use the 8/2 on the numeric keypad.", 29, 9));
  // The text waited for is on row 9 and the box reaches down to row 17, so the rest has to arrive
  // before it is checked.
  ASSERT_TRUE(Settled(door));
  EXPECT_TRUE(t.ShowsAt("Pollark v1.00a Help", 32, 3));
  EXPECT_TRUE(t.ShowsAt(" Main Menu  To move, use the  Up/Down arrows.  If", 17, 7));
  EXPECT_TRUE(t.ShowsAt("this does not work, turn on NumLock &", 29, 8));
  EXPECT_TRUE(t.ShowsAt(" Colors  To use colors (ANYWHERE!) hit the '~'", 20, 11));
  EXPECT_TRUE(t.ShowsAt("(1-9, A-F).  e.g. ~1=DkBlue, ~C=LtRed", 29, 15));
  EXPECT_EQ(t.RowCp437(3).substr(10, 61).size(), 61u);
  // Row strings count from 0 and screen columns from 1: index 10 is column 11 and index 70 is
  // column 71, which makes the box 61 wide.
  EXPECT_EQ(t.RowCp437(3)[10], '\xDA');
  EXPECT_EQ(t.RowCp437(3)[70], '\xBF');
  EXPECT_EQ(t.RowCp437(17)[10], '\xC0');
  EXPECT_EQ(t.RowCp437(17)[70], '\xD9');
  EXPECT_EQ(t.Fg(18, 7), 11);  // the label's M in HotkeyColor
  EXPECT_EQ(t.Bg(18, 7), 1);   // on InputBackColor
  EXPECT_EQ(t.Fg(19, 7), 15);
  // The q only closes the help; the menu must not take it as a command.
  ASSERT_TRUE(SendUntil(caller, "q", kMainMenu));
  ASSERT_TRUE(WaitForItem(caller, 2));
}

TEST(DoorScreens, EveryFullWidthLineOfTheWorkScreenIsExactly80Characters) {
  Node node;
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToMainMenu(door));
  // The node has no booths, so voting draws the complete work screen and then stops at a notice,
  // which holds the frame still for the checks.
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForText("There are no new booths to vote on.  Press any key...", 4, 21));
  const std::string top = "\xDA" + std::string(78, '\xC4') + "\xBF";
  const std::string bottom = "\xC0" + std::string(78, '\xC4') + "\xD9";
  EXPECT_EQ(t.RowCp437(1), top);
  EXPECT_EQ(t.RowCp437(2).substr(0, 5), "\xB3\xDB\xB2\xB1\xB0");
  // Index 75 is column 76, so these are the last five cells, the mirror image of the first five.
  EXPECT_EQ(t.RowCp437(2).substr(75), "\xB0\xB1\xB2\xDB\xB3");
  EXPECT_TRUE(t.ShowsAt("Pollark v1.00a", 34, 2));
  EXPECT_EQ(t.RowCp437(4).substr(0, 9), "\xB3\xB1\xB0     \xC4");
  EXPECT_EQ(t.RowCp437(4).substr(71), "\xC4     \xB0\xB1\xB3");
  // 1 + 30 + 17 + 31 + 1 makes 80; the odd blank left over goes to the right of the caption.
  EXPECT_EQ(t.RowCp437(6),
            "\xB3" + std::string(30, ' ') + "Available Topics:" + std::string(31, ' ') + "\xB3");
  EXPECT_EQ(t.RowCp437(7), bottom);
  EXPECT_EQ(t.RowCp437(8), std::string(80, ' '));
  EXPECT_EQ(t.RowCp437(21).substr(0, 3), "\xDA\xB4 ");
  // The 53-character notice fills columns 4 to 56, a blank and the closing mark take 57 and 58,
  // and the line with its corner fills the remaining 22.
  EXPECT_EQ(t.RowCp437(21).substr(58), std::string(21, '\xC4') + "\xBF");
  EXPECT_EQ(t.RowCp437(22), bottom);
  EXPECT_EQ(t.RowCp437(23), std::string(80, ' '));
  // The frame's colours: BorderColor, the rule's gradient, ShadeColor.
  EXPECT_EQ(t.Fg(1, 1), 1);
  EXPECT_EQ(t.Fg(2, 2), 9);
  // From column 9 inwards the rule takes five colours, one for each cell, from white down to dark
  // blue.
  EXPECT_EQ(t.Fg(9, 4), 15);
  EXPECT_EQ(t.Fg(10, 4), 11);
  EXPECT_EQ(t.Fg(11, 4), 3);
  EXPECT_EQ(t.Fg(12, 4), 9);
  EXPECT_EQ(t.Fg(13, 4), 1);
  caller.Send("x");
  ASSERT_TRUE(WaitForItem(caller, 1));
  // The menu's row 21 ends in a blank column 80, so row 22 starts at column 1.
  EXPECT_EQ(t.RowCp437(21)[79], ' ');
  EXPECT_EQ(t.RowCp437(22), bottom);
}

TEST(DoorScreens, TheTitleStaysInItsArea) {
  Node node;
  DoorProcess door(node.Door());
  const VTerminal& t = door.Caller().Screen();
  ASSERT_TRUE(WaitFor(door.Caller(), kTitle));
  for (int row = 1; row <= 14; ++row)
    for (int col = 1; col <= 80; ++col) {
      // The title may use columns 17 to 65 of rows 2 to 14; every other cell down to row 14 must
      // be blank.
      bool inside = row >= 2 && col >= 17 && col <= 65;
      if (!inside) {
        EXPECT_EQ(t.At(col, row).cp437, ' ') << col << "," << row;
      }
    }
  // 16 + 49 + 15 makes 80, so the rule is exactly as wide as the title's area above it.
  EXPECT_EQ(t.RowCp437(15), std::string(16, ' ') + std::string(49, '\xC4') + std::string(15, ' '));
  EXPECT_EQ(t.RowCp437(16), std::string(80, ' '));
  EXPECT_EQ(t.RowCp437(17), std::string(16, ' ') + std::string(49, '\xC4') + std::string(15, ' '));
  EXPECT_EQ(t.Fg(17, 15), 1);   // FrameColor5
  EXPECT_EQ(t.Fg(17, 17), 1);   // BorderColor
  EXPECT_EQ(t.Fg(59, 13), 15);  // the version in frame colours, FrameColor1 first
  // Large letters in block characters, in the frame colours.
  int blocks = 0;
  for (int row = 2; row <= 14; ++row)
    for (int col = 17; col <= 65; ++col) {
      int ch = t.At(col, row).cp437;
      // The full block and the four half blocks of code page 437.
      if (ch == 0xDB || ch == 0xDC || ch == 0xDF || ch == 0xDD || ch == 0xDE) ++blocks;
    }
  // A floor, not an exact count: the area has 13 by 49, or 637, cells, and a few stray blocks must
  // not pass for lettering.
  EXPECT_GT(blocks, 100);
}

TEST(DoorScreens, TheConfigurationsColoursRestyleTheScreens) {
  Node node;
  // The four values differ from one another and from the defaults seen in the tests above, so a
  // colour taken from the wrong field shows. They are set before node.Door(), which encodes the
  // configuration file.
  node.config.ShadeColor = 12;
  node.config.FrameColor1 = 14;
  node.config.BarBackColor = 4;
  node.config.NormalColor = 10;
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(WaitFor(caller, kTitle));
  EXPECT_EQ(t.Fg(17, 7), 14);   // the name's top row in FrameColor1
  EXPECT_EQ(t.Fg(29, 18), 10);  // "press" in NormalColor
  caller.Send("\r");
  // The bar's background is now 4, so it is passed here; the helper's default of 1 would not find
  // the bar.
  ASSERT_TRUE(WaitForItem(caller, 1, 4));
  EXPECT_EQ(t.Fg(20, 6), 12);  // shading
  EXPECT_EQ(t.Fg(19, 5), 14);  // corner
  // Item 2 is not under the bar, so its text shows NormalColor.
  EXPECT_EQ(t.Fg(34, 12), 10);
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForTextAnywhere("There are no new booths"));
  // These two cells of the work screen are 9 and 15 by default, which shows that the colours reach
  // this screen as well as the title and the menu.
  EXPECT_EQ(t.Fg(2, 2), 12);
  EXPECT_EQ(t.Fg(9, 4), 14);
}

}  // namespace
}  // namespace harness
