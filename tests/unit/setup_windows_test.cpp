// The setup's window pieces: the key reader with help, the coloured
// writers, the message box, the caption line and the help viewer.

#include "setup/windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "setup/help_viewer.h"
#include "setup_test_files.h"

namespace {

using setuptest::SetupTest;

// Checks the setup's text output by reading characters and attributes back from the fake console's
// 80-column screen. Each test scripts keys, calls one window routine and compares cells at fixed
// column and row positions. The help viewer waits for keys, so several tests let the script run
// dry: the OutOfKeys exception then stops the viewer with its page still on the screen. Help files
// are written to the scratch directory before the call that reads them.
uint8_t Fg(uint8_t attr) { return attr & 0x0F; }
// Three bits only, so bit 7 of the attribute is left out: 0x1E gives 1, and so does 0x9E.
uint8_t Bg(uint8_t attr) { return (attr >> 4) & 7; }

class WindowsTest : public SetupTest {};

// An extended key arrives in two parts. The reader hands back the 0 and must leave the scan code
// for the next ReadKey; were it swallowed, the caller could not tell which key was pressed. The v
// in the script plays the Down key.
TEST_F(WindowsTest, GetKeyWithHelpLeavesTheScanCodeOfAnExtendedKey) {
  console_.Script("v\x1b");
  EXPECT_EQ(setup::GetKeyWithHelp(State(), "MAIN"), 0);
  EXPECT_EQ(State().keys.ReadKey(), host::scan::Down);
  EXPECT_EQ(setup::GetKeyWithHelp(State(), "MAIN"), 27);
}

// The ? in the script plays F1. GetKeyWithHelp must not return it: it opens the viewer, which then
// runs out of keys, and the exception leaves the page there to be read.
TEST_F(WindowsTest, GetKeyWithHelpShowsHelpOnF1AndKeepsWaiting) {
  datatest::WriteFileBytes("PLSETUP.HLP", setuptest::HelpFile({{"MAIN", {"main help"}}}));
  Screen().GotoXY(7, 3);
  Screen().SetAttribute(0x1E);
  Screen().Write("under the help");
  const auto before = Screen().Video();
  console_.Script("?");
  EXPECT_THROW(setup::GetKeyWithHelp(State(), "MAIN"), setuptest::OutOfKeys);
  EXPECT_EQ(console_.Text(12, 7, 9), "main help");  // the viewer waits for its keys
  EXPECT_NE(Screen().Video(), before);
}

// The topic is stored as "main" and asked for as "MAIN", so the lookup has to ignore case. Beyond
// the video bytes, the window, cursor and attribute must also return, or the caller's next write
// would land in the wrong place or colour.
TEST_F(WindowsTest, HelpPutsTheScreenBackByteForByteAndF1WorksEveryTime) {
  datatest::WriteFileBytes("PLSETUP.HLP", setuptest::HelpFile({{"main", {"~Head", "text"}}}));
  Screen().SetWindow(5, 7, 75, 16);
  Screen().GotoXY(9, 4);
  Screen().SetAttribute(0x1E);
  Screen().Write("under the help");
  const auto video = Screen().Video();
  const int x = Screen().CursorX(), y = Screen().CursorY();
  // Five rounds of F1 and Esc show that opening help once does not use it up. The Esc closes only
  // the viewer; the q after them is the first key the caller gets.
  for (int i = 0; i < 5; ++i) console_.Script("?\x1b");
  console_.Script("q");
  EXPECT_EQ(setup::GetKeyWithHelp(State(), "MAIN"), 'q');
  EXPECT_EQ(Screen().Video(), video);
  EXPECT_EQ(Screen().CursorX(), x);
  EXPECT_EQ(Screen().CursorY(), y);
  EXPECT_EQ(Screen().Attribute(), 0x1E);
  EXPECT_EQ(Screen().WindowLeft(), 5);
  EXPECT_EQ(Screen().WindowBottom(), 16);
}

// Only a tilde at the start of a line marks a heading; the one inside "x~y" is printed as it
// stands.
TEST_F(WindowsTest, HelpLinesAreColouredAndAHeadingLosesItsTilde) {
  datatest::WriteFileBytes("PLSETUP.HLP",
                           setuptest::HelpFile({{"MAIN", {"~Head", "text", "x~y"}}}));
  console_.Script("");
  EXPECT_THROW(setup::ShowHelp(State(), "MAIN"), setuptest::OutOfKeys);
  // Five characters are read so that the blank after "Head" is checked too: the text moves left to
  // fill the tilde's place and leaves nothing behind it.
  EXPECT_EQ(console_.Text(12, 7, 5), "Head ");
  EXPECT_EQ(Screen().AttrAt(12, 7), 9);
  EXPECT_EQ(console_.Text(12, 8, 4), "text");
  EXPECT_EQ(Screen().AttrAt(12, 8), 15);
  EXPECT_EQ(console_.Text(12, 9, 3), "x~y");
  // Ten lines or fewer: a plain bottom frame in blue.
  EXPECT_EQ(Screen().CharAt(10, 17), 0xC8);
  EXPECT_EQ(Screen().CharAt(71, 17), 0xBC);
  EXPECT_EQ(Screen().AttrAt(71, 17), 1);
}

TEST_F(WindowsTest, ElevenHelpLinesScrollOnceEachWay) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 11; ++i) lines.push_back("line " + std::to_string(i));
  datatest::WriteFileBytes("PLSETUP.HLP", setuptest::HelpFile({{"MAIN", lines}}));
  console_.Script("vv");  // the second Down has nothing more to show
  EXPECT_THROW(setup::ShowHelp(State(), "MAIN"), setuptest::OutOfKeys);
  // 0x18 and 0x19 are the up and down arrows of the PC character set. The hint sits in the bottom
  // frame, in columns 57 to 68.
  EXPECT_EQ(console_.Text(57, 17, 12), " \x18/\x19 Scroll ");
  EXPECT_EQ(console_.Text(12, 7, 7), "line 2 ");
  EXPECT_EQ(console_.Text(12, 16, 7), "line 11");
  console_.Script("^^");
  EXPECT_THROW(setup::ShowHelp(State(), "MAIN"), setuptest::OutOfKeys);
  EXPECT_EQ(console_.Text(12, 7, 7), "line 1 ");
}

// The text area runs from column 12 to 69, 58 characters, so the last two of the 60 are cut.
// Column 70 stays blank and 71 holds the frame.
TEST_F(WindowsTest, AHelpLineWiderThanTheWindowNeverScrollsIt) {
  std::vector<std::string> lines(10, "short");
  lines[9] = std::string(60, 'w');  // the last row: a wrap would scroll
  datatest::WriteFileBytes("PLSETUP.HLP", setuptest::HelpFile({{"MAIN", lines}}));
  EXPECT_THROW(setup::ShowHelp(State(), "MAIN"), setuptest::OutOfKeys);
  EXPECT_EQ(console_.Text(12, 7, 5), "short");
  EXPECT_EQ(console_.Text(12, 16, 58), std::string(58, 'w'));
  EXPECT_EQ(Screen().CharAt(70, 16), ' ');  // the margin and the frame stand
  EXPECT_EQ(Screen().CharAt(71, 16), 0xBA);
  EXPECT_EQ(console_.Text(12, 15, 5), "short");
}

// With no file to read, the message itself is shown as a page, and the viewer waits for keys as it
// does for a real topic.
TEST_F(WindowsTest, AMissingHelpFileIsAHelpPage) {
  EXPECT_THROW(setup::ShowHelp(State(), "MAIN"), setuptest::OutOfKeys);
  EXPECT_EQ(console_.Text(12, 7, 24), "Cannot locate help file,");
  std::string path = console_.Text(12, 8, 58);
  EXPECT_NE(path.find("PLSETUP.HLP"), std::string::npos) << path;
}

TEST_F(WindowsTest, AMissingHelpFileInADeepDirectoryStillShowsTheFileName) {
  // This one directory name is already longer than the 58 columns of a help line, so the full path
  // cannot fit on any machine.
  std::filesystem::path deep = std::filesystem::current_path() / std::string(60, 'd');
  std::filesystem::create_directory(deep);
  std::filesystem::current_path(deep);
  EXPECT_THROW(setup::ShowHelp(State(), "MAIN"), setuptest::OutOfKeys);
  EXPECT_EQ(console_.Text(12, 7, 24), "Cannot locate help file,");
  const std::string shown = console_.Text(12, 8, 58);
  // The path must lose its beginning and not its end. The last 12 characters are the slash and the
  // 11 of the file name.
  EXPECT_EQ(shown.substr(shown.size() - 12), "/PLSETUP.HLP") << shown;
}

TEST_F(WindowsTest, WritePipeTextColoursByCode) {
  data::ConfigRecord& c = State().config;
  c.HighlightColor = 12;
  c.BorderColor = 3;
  c.NormalColor = 14;
  Screen().GotoXY(1, 1);
  // Covers the odd cases as well: the unknown code X vanishes and leaves the colour as it was, and
  // a bar at the very end prints nothing.
  setup::WritePipeText(State(), "|NPack datafile now? |B(|PY|B/|PN|B)|Xz|");
  EXPECT_EQ(console_.Text(1, 1, 26), "Pack datafile now? (Y/N)z ");
  EXPECT_EQ(Screen().AttrAt(1, 1), 14);
  EXPECT_EQ(Screen().AttrAt(20, 1), 3);   // (
  EXPECT_EQ(Screen().AttrAt(21, 1), 12);  // Y
  EXPECT_EQ(Screen().AttrAt(22, 1), 3);   // /
  EXPECT_EQ(Screen().AttrAt(23, 1), 12);  // N
  EXPECT_EQ(Screen().AttrAt(24, 1), 3);   // ) and, after an unknown code, z
  EXPECT_EQ(Screen().AttrAt(25, 1), 3);
}

// The text has 21 characters; a blank and a frame character on each side make 25. Centred in 80
// columns, that is 28 to 52.
TEST_F(WindowsTest, ErrorBoxIsCentredOnItsText) {
  setup::ShowErrorBox(State(), "Error", "No datafile available");
  EXPECT_EQ(Screen().CharAt(27, 10), ' ');
  EXPECT_EQ(Screen().CharAt(28, 10), 0xC9);
  EXPECT_EQ(Screen().CharAt(52, 10), 0xBB);
  EXPECT_EQ(console_.Text(28, 11, 25), "\xBA No datafile available \xBA");
  // The bottom frame has the same 25 columns: a corner, 13 bars, the 9 of the help hint, one bar
  // and a corner.
  EXPECT_EQ(console_.Text(28, 12, 25), "\xC8" + std::string(13, '\xCD') + "[F1=Help]\xCD\xBC");
  EXPECT_EQ(console_.Text(31, 10, 7), " Error ");
  EXPECT_EQ(Bg(Screen().AttrAt(32, 10)), State().config.BarBackColor);
}

TEST_F(WindowsTest, CaptionLineFillsColumnsThreeToSeventySix) {
  setup::DrawCaptionLine(State(), "Enter to Edit", 19);
  EXPECT_EQ(Screen().CharAt(2, 19), ' ');
  EXPECT_EQ(Screen().CharAt(3, 19), 0xC8);
  // The caption is set against the right end: its 13 characters take columns 60 to 72, followed by
  // a blank and the three closing frame characters.
  EXPECT_EQ(console_.Text(71, 19, 6), "it \xC6\xCD\xBC");
  EXPECT_EQ(Screen().CharAt(76, 19), 0xBC);
  EXPECT_EQ(Screen().CharAt(77, 19), ' ');
}

TEST_F(WindowsTest, BarTextColoursLettersOnTheBarBackground) {
  data::ConfigRecord& c = State().config;
  c.BarBackColor = 4;
  c.BarUpperColor = 14;
  c.BarLowerColor = 10;
  // A blank gets no colour of its own, so this 7 shows through at column 31, while the blank at 37
  // carries on the 10 of the letter before it.
  Screen().SetAttribute(7);
  Screen().GotoXY(31, 13);
  setup::WriteBarText(State(), " Booth Operations ");
  EXPECT_EQ(Screen().AttrAt(31, 13), 7 | 4 << 4);   // the blank keeps the foreground
  EXPECT_EQ(Screen().AttrAt(32, 13), 14 | 4 << 4);  // B
  EXPECT_EQ(Screen().AttrAt(33, 13), 10 | 4 << 4);  // o
  EXPECT_EQ(Screen().AttrAt(37, 13), 10 | 4 << 4);  // the blank after "Booth"
}

// Here a blank counts as a symbol and is coloured like the full stop, unlike in WriteBarText,
// where it keeps the colour in force.
TEST_F(WindowsTest, ClassColouringByCharacter) {
  data::ConfigRecord& c = State().config;
  c.UpperColor = 1, c.LowerColor = 2, c.DigitColor = 3, c.SymbolColor = 4;
  Screen().GotoXY(1, 2);
  setup::WriteClassColoured(State(), "Pv1 .");
  EXPECT_EQ(Screen().AttrAt(1, 2), 1);
  EXPECT_EQ(Screen().AttrAt(2, 2), 2);
  EXPECT_EQ(Screen().AttrAt(3, 2), 3);
  EXPECT_EQ(Screen().AttrAt(4, 2), 4);
  EXPECT_EQ(Screen().AttrAt(5, 2), 4);
  EXPECT_EQ(Fg(Screen().AttrAt(6, 2)), 7);  // nothing written past the text
}

}  // namespace
