// The setup's field editor and numeric input.

#include "setup/field_editor.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "setup_fake_console.h"

namespace {

using setuptest::FakeConsole;

// One run of EditField. max is both the field's width and the longest text it takes; insert is the
// mode before the first key.
struct FieldCase {
  const char* name;
  int max;
  std::string initial;
  bool insert;
  std::string keys;  // FakeConsole::Script, ending in Enter
  std::string want;
};

// Editing starts behind the initial text. "abc<<X" steps back to before 'b', so insert gives
// "aXbc" and overtype "aXc". In a full field only overtyping an existing character has an effect.
// Codes below a space are dropped, but 0x7F and above are entered. In the last case the field
// starts in insert mode: '@' switches to overtype, X replaces 'a', the next '@' switches back and
// Y goes in before 'b'.
const FieldCase kFieldCases[] = {
    {"InsertInsideText", 10, "", true, "abc<<X\r", "aXbc"},
    {"OvertypeInsideText", 10, "", false, "abc<<X\r", "aXc"},
    {"FullFieldInsertsNothing", 10, "abcdefghij", true, "{>>Z\r", "abcdefghij"},
    {"FullFieldOvertypesThirdCharacter", 10, "abcdefghij", false, "{>>Z\r", "abZdefghij"},
    {"FullFieldAppendsNothing", 10, "abcdefghij", false, "Z\r", "abcdefghij"},
    {"RightStopsAtTheEndOfTheText", 10, "ab", true, "{>>>>X\r", "abX"},
    {"EndGoesBehindTheText", 10, "ab", true, "{}X\r", "abX"},
    {"HomeAndLeftStopAtTheStart", 10, "ab", true, "{<<X\r", "Xab"},
    {"BackspaceAtTheStartDoesNothing", 10, "ab", true, "{\b\r", "ab"},
    {"BackspaceRemovesTheCharacterBefore", 10, "abc", true, "<\bX\r", "aXc"},
    {"DeleteBehindTheLastRemovesNothing", 10, "ab", true, "#\r", "ab"},
    {"DeleteAtTheStart", 10, "abc", true, "{#\r", "bc"},
    {"DeleteInside", 10, "abc", true, "{>#\r", "ac"},
    {"DeleteThenTypeAtTheSamePlace", 10, "abc", true, "{>#X\r", "aXc"},
    {"CtrlYClears", 10, "abc", true, "\x19xy\r", "xy"},
    {"ControlCodesAndEscAreNotEntered", 10, "ab", true, "\x1b\x01\x7f\r", "ab\x7f"},
    {"HighCharactersAreEntered", 10, "", true, "\xE9\xFF\r", "\xE9\xFF"},
    {"AnInitialTextLongerThanTheFieldIsCut", 4, "abcdefgh", true, "\r", "abcd"},
    {"InsertKeyTogglesTheMode", 10, "abc", true, "{@X@Y\r", "XYbc"},
};

class EditFieldCase : public ::testing::TestWithParam<FieldCase> {};

TEST_P(EditFieldCase, GivesTheTextAndShowsItInTheField) {
  const FieldCase& c = GetParam();
  FakeConsole console;
  host::TextScreen& screen = console.Screen();
  setup::Keyboard keys(console);
  console.SetInsertState(c.insert);
  console.Script(c.keys);
  screen.GotoXY(5, 3);
  EXPECT_EQ(setup::EditField(keys, screen, c.max, c.initial), c.want);
  std::string shown = c.want;
  // Padding to the full width also checks that removed characters are wiped: in CtrlYClears the
  // 'c' of "abc" must be blank again behind "xy".
  shown.resize(static_cast<size_t>(c.max), ' ');
  EXPECT_EQ(console.Text(5, 3, c.max), shown);
  EXPECT_EQ(console.Text(5 + c.max, 3, 1), " ");  // nothing past the field
  EXPECT_EQ(screen.CursorX(), 1);                 // the line end
  EXPECT_EQ(screen.CursorY(), 4);
  // Enter has to be the key that ends the edit, with nothing before it ending it early and leaving
  // keys unread.
  EXPECT_EQ(console.KeysLeft(), 0u);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Keys, EditFieldCase, ::testing::ValuesIn(kFieldCases),
                         [](const auto& p) { return std::string(p.param.name); });

// Each script lacks an Enter, so OutOfKeys leaves EditField with the cursor shape as it was while
// waiting. The insert state lives in the console and outlasts the call: the second '@' therefore
// goes from insert back to overtype.
TEST(EditField, TheCursorShowsTheModeAndTheInsertKeyFlipsIt) {
  FakeConsole console;
  host::TextScreen& screen = console.Screen();
  setup::Keyboard keys(console);
  console.SetInsertState(false);
  console.Script("@");
  EXPECT_THROW(setup::EditField(keys, screen, 10, ""), setuptest::OutOfKeys);
  EXPECT_EQ(screen.Cursor(), host::CursorShape::Underline);  // insert: the small one
  console.Script("@");
  EXPECT_THROW(setup::EditField(keys, screen, 10, ""), setuptest::OutOfKeys);
  EXPECT_EQ(screen.Cursor(), host::CursorShape::Block);  // overtype: the tall one
}

TEST(EditField, AFieldPastTheWindowEdgeIsDrawnOnlyUpToIt) {
  FakeConsole console;
  host::TextScreen& screen = console.Screen();
  setup::Keyboard keys(console);
  screen.SetWindow(5, 9, 75, 19);
  // Window column 62 is screen column 5 + 62 - 1 = 66, and 66 to 75 makes ten; window row 10 is
  // screen row 18.
  screen.GotoXY(62, 10);  // ten columns left in the window
  // Each cell takes two video bytes, the character first, hence the * 2. This marks the window's
  // top left cell, which a scroll would overwrite.
  screen.Video()[((9 - 1) * 80 + 4) * 2] = 'K';
  screen.Video()[((18 - 1) * 80 + 75) * 2] = 'R';  // right of the window
  console.Script("abcdefghijkl\r");
  // Only the drawing is cut at the edge: all twelve characters are still returned.
  EXPECT_EQ(setup::EditField(keys, screen, 12, ""), "abcdefghijkl");
  EXPECT_EQ(console.Text(66, 18, 10), "abcdefghij");
  EXPECT_EQ(screen.CharAt(76, 18), 'R');
  EXPECT_EQ(console.Text(5, 19, 3), "   ");  // nothing wrapped onto the next row
  EXPECT_EQ(screen.CharAt(5, 9), 'K');       // nor scrolled
}

// A want of -1 means no number was given, either by Esc or by Enter on an emptied field.
struct NumberCase {
  const char* name;
  int32_t max;
  int32_t initial;
  std::string keys;
  int32_t want;
  std::string shown;  // what the field shows at the end
};

// A digit is taken only if the new value stays within max: 20 and '5' give 205, but another '5'
// would give 2055, above 255. A leading zero stays on show, so '7' after 0 reads "07" and counts
// as 7. In the last case 1234567890 still fits, and the final '1' is refused because 12345678901
// exceeds INT32_MAX.
const NumberCase kNumberCases[] = {
    {"ADigitIsAppended", 255, 20, "5\r", 205, "205"},
    {"ADigitBeyondTheMaximumIsRefused", 255, 20, "55\r", 205, "205"},
    {"EscGivesMinusOne", 255, 20, "5\x1b", -1, "205"},
    {"ASecondZeroIsRefused", 99, 0, "0\r", 0, "0"},
    {"ADigitAfterALeadingZero", 99, 0, "7\r", 7, "07"},
    {"LettersMinusAndCursorKeysAreIgnored", 1000, 1, "a-<>{v\r", 1, "1"},
    {"CtrlYEmptiesTheField", 1000, 123, "\x19\r", -1, "   "},
    {"BackspaceRemovesDigits", 1000, 20, "\b3\r", 23, "23"},
    {"AllDigitsRemoved", 1000, 20, "\b\b\b\r", -1, "  "},
    {"TheBoothLimit", 10008, 1000, "8\r", 10008, "10008"},
    {"JustAboveTheBoothLimit", 10008, 1000, "9\r", 1000, "1000"},
    {"NoOverflowPastThirtyTwoBits", INT32_MAX, 0, "12345678901\r", 1234567890, "01234567890"},
};

class EditNumberCase : public ::testing::TestWithParam<NumberCase> {};

TEST_P(EditNumberCase, TakesOnlyDigitsWithinTheMaximum) {
  const NumberCase& c = GetParam();
  FakeConsole console;
  host::TextScreen& screen = console.Screen();
  setup::Keyboard keys(console);
  console.Script(c.keys);
  screen.GotoXY(43, 20);
  EXPECT_EQ(setup::EditNumber(keys, screen, c.max, c.initial), c.want);
  EXPECT_EQ(console.Text(43, 20, static_cast<int>(c.shown.size())), c.shown);
  EXPECT_EQ(console.KeysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditNumberCase, ::testing::ValuesIn(kNumberCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
