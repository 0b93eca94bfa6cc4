// The booth list, the topic and answer editors and the results viewer end
// to end: what the sysop sees and what reaches PLARK.DAT and PLARK.ASW.

#include <string>
#include <vector>

#include "setup_e2e.h"

namespace harness {
namespace {

// Two digits keep one label from being the start of another, as "Topic 1" would be of "Topic 10"
// when the screen is searched.
std::string Two(int n) { return std::string(n < 10 ? "0" : "").append(std::to_string(n)); }

// `count` booths "Topic NN" / "Question NN" / "Creator NN", each with two
// answers of its own.
void WriteBooths(const TempDir& dir, int count) {
  Answers answers;
  std::vector<data::BoothRecord> booths;
  for (int i = 1; i <= count; ++i) {
    int32_t a = answers.Add("Yes " + Two(i)), b = answers.Add("No " + Two(i));
    // Booth i gets i votes on its first answer and 1 on its second, so a record can be told by its
    // counts as well as by its texts.
    booths.push_back(MakeBooth("Topic " + Two(i), "Question " + Two(i), "Creator " + Two(i), {a, b},
                               {static_cast<uint16_t>(i), 1}));
  }
  dir.WriteFile("PLARK.DAT", BoothBytes(booths));
  dir.WriteFile("PLARK.ASW", answers.bytes);
}

// The booth list's bar is on list row `row` (screen row 6 + row).
::testing::AssertionResult WaitForListBar(Side& con, int row) {
  return con.WaitUntil(
      [row](const VTerminal& t) {
        // All ten rows are tested, so a moment with two bars lit, or none, does not pass for a
        // finished move.
        for (int r = 1; r <= 10; ++r)
          if ((t.Bg(5, 6 + r) == 1) != (r == row)) return false;
        return true;
      },
      "the list bar on row " + std::to_string(row));
}

// Opens the booth list from the main menu.
::testing::AssertionResult OpenBoothList(Side& con) {
  auto ok = EnterBoothOperations(con);
  if (!ok) return ok;
  // Only the heading is awaited, which an empty list shows too; tests that need rows wait for them
  // separately.
  return con.WaitForText("Available Topics", 7, 6);
}

// The list window shows `first` on its top row and `last` on its bottom row.
::testing::AssertionResult WaitForListPage(Side& con, const std::string& first,
                                           const std::string& last) {
  // The window has ten rows, on screen rows 7 to 16, so it needs at least ten booths to fill both
  // ends.
  auto ok = con.WaitForText(first, 5, 7);
  if (!ok) return ok;
  return con.WaitForText(last, 5, 16);
}

// Waits until (column, row) no longer shows `text` (a window closed).
::testing::AssertionResult WaitGone(Side& con, const std::string& text, int column, int row) {
  return con.WaitUntil([&](const VTerminal& t) { return !t.HasTextAt(text, column, row); },
                       "\"" + text + "\" gone");
}

// Sends the keys without waiting between them; the caller then waits for the state the last one
// should leave.
void Press(Side& con, Key key, int times) {
  for (int i = 0; i < times; ++i) con.SendKey(key);
}

// Leaves the list and the setup, answering the packing question with `pack`.
void LeaveSetup(DoorProcess& setup, bool packQuestion, const char* pack = "n") {
  // Must start from the booth list: the first Esc returns to the main menu with its bar on item 3,
  // the second leaves. With packQuestion false the setup has to exit without asking. A failed
  // ASSERT here ends this helper but not the test that called it.
  Side& con = setup.Console();
  con.SendKey(Key::Esc);
  ASSERT_TRUE(WaitForBar(con, 3));
  con.SendKey(Key::Esc);
  if (packQuestion) {
    ASSERT_TRUE(WaitForPackQuestion(con));
    con.Send(pack);
  }
  ASSERT_EQ(setup.WaitForExit(), 0);
}

TEST(SetupBoothList, ThreeColumnViewsOfTheSameBooths) {
  TempDir dir;
  WriteBooths(dir, 4);
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(OpenBoothList(con));
  ASSERT_TRUE(con.WaitForText("Topic 01", 5, 7));
  EXPECT_TRUE(con.WaitForText("Topic 04", 5, 10));
  EXPECT_TRUE(
      con.WaitForText("\u2190 Creator  \u2192 Question  \u2193/\u2191 Move  \u25C4\u2500\u2518 "
                      "Edit  D Del  R Results",
                      14, 17));
  ASSERT_TRUE(WaitForListBar(con, 1));
  con.SendKey(Key::Down);
  ASSERT_TRUE(WaitForListBar(con, 2));
  con.SendKey(Key::Right);
  // The three headings are padded to the same 16 characters, so a match also shows that the
  // previous heading was fully overwritten.
  ASSERT_TRUE(con.WaitForText("   Questions    ", 7, 6));
  ASSERT_TRUE(con.WaitForText("Question 02", 5, 8));
  ASSERT_TRUE(WaitForListBar(con, 2));  // the same booth stays selected
  con.SendKey(Key::Right);              // no fourth view
  // A key that should do nothing gives no screen change to wait for, so the test waits until the
  // keys are consumed before looking.
  ASSERT_TRUE(WaitForKeysDone(con));
  EXPECT_TRUE(con.Screen().ShowsAt("   Questions    ", 7, 6));
  // The list opens on the middle view, so from the questions it takes two steps left to reach the
  // creators.
  Press(con, Key::Left, 2);
  ASSERT_TRUE(con.WaitForText("Creators/Topics ", 7, 6));
  ASSERT_TRUE(con.WaitForText("Creator 01                      Topic 01", 5, 7));
  // With 4 booths the bar moves over rows 1-4 only.
  Press(con, Key::Down, 5);
  // Five presses are more than four rows allow, so the surplus ones must leave the bar on the last
  // booth.
  ASSERT_TRUE(WaitForListBar(con, 4));
  LeaveSetup(setup, false);
}

TEST(SetupBoothList, TwentyFiveBoothsScrollOneAtATimeBothWays) {
  TempDir dir;
  WriteBooths(dir, 25);
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(OpenBoothList(con));
  // Nine presses bring the bar from row 1 to row 10 without scrolling; the next one moves the list
  // instead of the bar.
  Press(con, Key::Down, 9);
  ASSERT_TRUE(WaitForListBar(con, 10));
  con.SendKey(Key::Down);
  ASSERT_TRUE(con.WaitForText("Topic 11", 5, 16));
  EXPECT_TRUE(con.WaitForText("Topic 02", 5, 7));
  Press(con, Key::Down, 20);  // 14 more scroll, the rest do nothing
  ASSERT_TRUE(con.WaitForText("Topic 25", 5, 16));
  // The end of the list is already on screen while surplus presses may be pending. Only after they
  // are consumed does the check of the top row prove that they did not scroll further.
  ASSERT_TRUE(WaitForKeysDone(con));
  EXPECT_TRUE(con.Screen().ShowsAt("Topic 16", 5, 7));
  ASSERT_TRUE(WaitForListBar(con, 10));
  Press(con, Key::Up, 9);
  ASSERT_TRUE(WaitForListBar(con, 1));
  con.SendKey(Key::Up);
  ASSERT_TRUE(con.WaitForText("Topic 15", 5, 7));
  // From Topic 15 on top, 14 presses reach Topic 01 and the other six must do nothing.
  Press(con, Key::Up, 20);
  ASSERT_TRUE(WaitForListPage(con, "Topic 01", "Topic 10"));
  ASSERT_TRUE(WaitForListBar(con, 1));
  LeaveSetup(setup, false);
}

TEST(SetupBoothList, DeletingRowThreeOfBoothsTwelveToTwentyOneRemovesBoothFourteen) {
  TempDir dir;
  WriteBooths(dir, 25);
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(OpenBoothList(con));
  // Nine presses move the bar to row 10 and eleven scroll, which puts Topic 12 on top. Seven steps
  // up then reach row 3, and 12 + 3 - 1 is Topic 14.
  Press(con, Key::Down, 20);
  ASSERT_TRUE(WaitForListPage(con, "Topic 12", "Topic 21"));
  Press(con, Key::Up, 7);
  ASSERT_TRUE(WaitForListBar(con, 3));
  con.Send("d");
  // A deletion reloads the list from its start, with the bar back on row 1.
  ASSERT_TRUE(WaitForListPage(con, "Topic 01", "Topic 10"));
  ASSERT_TRUE(WaitForListBar(con, 1));
  std::vector<data::BoothRecord> booths = ReadBooths(dir);
  ASSERT_EQ(booths.size(), 24u);
  // Indexes count from 0, so index 12 is still Topic 13, while the booths after the deleted one
  // have each moved down by one.
  EXPECT_EQ(booths[12].Topic.Text(), "Topic 13");
  EXPECT_EQ(booths[13].Topic.Text(), "Topic 15");
  EXPECT_EQ(booths[23].Topic.Text(), "Topic 25");
  LeaveSetup(setup, true, "n");
  // Declining to pack leaves the flag set in the configuration, so the deletion stays noted for
  // later.
  EXPECT_EQ(DecodeConfig(dir.ReadFile("PLARK.CFG")).PackPending, 1);
}

TEST(SetupBoothList, AnEmptyBoothFileHasNothingToActOn) {
  TempDir dir;
  dir.WriteFile("PLARK.DAT", "");
  dir.WriteFile("PLARK.ASW", "");
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(OpenBoothList(con));
  // Delete, results and edit are tried in one go, then a move; with no booth selected each has to
  // be ignored.
  con.Send("dr\r");
  con.SendKey(Key::Down);
  ASSERT_TRUE(WaitForKeysDone(con));
  EXPECT_TRUE(con.Screen().ShowsAt("Available Topics", 7, 6));
  // No row may carry the bar's background, since there is nothing to select.
  for (int row = 7; row <= 16; ++row) EXPECT_EQ(con.Screen().Bg(5, row), 0) << row;
  EXPECT_EQ(dir.ReadFile("PLARK.DAT"), "");
  LeaveSetup(setup, false);
}

TEST(SetupBoothList, AMissingBoothFileIsReportedAndNeverCreated) {
  TempDir dir;
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  // OpenBoothList would not do here: it waits for the list's heading, while this path ends in an
  // error window.
  ASSERT_TRUE(EnterBoothOperations(con));
  ASSERT_TRUE(con.WaitForText("No datafile available", 30, 11));
  EXPECT_TRUE(con.Screen().ShowsAt(" Error ", 31, 10));
  con.Send("x");
  ASSERT_TRUE(WaitForBar(con, 3));
  EXPECT_FALSE(dir.Exists("PLARK.DAT"));
  // The error window has already returned to the main menu, so a single Esc leaves; LeaveSetup
  // would send one for the list first.
  con.SendKey(Key::Esc);
  ASSERT_EQ(setup.WaitForExit(), 0);
}

TEST(SetupTopicEditor, TheEditedFieldsReachTheBoothFile) {
  TempDir dir;
  WriteBooths(dir, 3);
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(OpenBoothList(con));
  con.SendKey(Key::Down);
  ASSERT_TRUE(WaitForListBar(con, 2));
  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitForText("Topic   : Topic 02", 7, 10));
  EXPECT_TRUE(con.WaitForText("Question: Question 02", 7, 11));
  EXPECT_TRUE(con.WaitForText("Creator : Creator 02", 7, 12));
  EXPECT_TRUE(con.WaitForText("AllowNew: No ", 7, 13));
  EXPECT_TRUE(con.WaitForText("E) Edit Answers", 4, 14));
  con.Send("a");
  ASSERT_TRUE(WaitForFieldCursor(con, 10));
  // \x19 empties the field before the new text. The literal is split because B and e are hex
  // digits and would otherwise be read as part of the escape.
  con.Send(
      "\x19"
      "Best pets\r");
  ASSERT_TRUE(con.WaitForText("Best pets ", 17, 10));
  con.Send("b");
  ASSERT_TRUE(WaitForFieldCursor(con, 11));
  con.SendKey(Key::End);
  con.Send("?\r");
  ASSERT_TRUE(con.WaitForText("Question 02?", 17, 11));
  con.Send("c");
  ASSERT_TRUE(WaitForFieldCursor(con, 12));
  // The editor starts in overtype, as the PC did: a tall cursor.
  ASSERT_TRUE(
      con.WaitUntil([](const VTerminal& t) { return t.GetCursorShape() == CursorShape::Block; },
                    "the overtype cursor"));
  // Deleting the C leaves "reator 02", and K typed in overtype replaces the r, giving "Keator 02".
  // After Ins the r is inserted behind the K, so the result is "Kreator 02".
  con.SendKey(Key::Home);
  con.SendKey(Key::Del);
  con.Send("K");  // over the "r"
  ASSERT_TRUE(con.WaitForText("Keator 02 ", 17, 12));
  con.SendKey(Key::Ins);
  ASSERT_TRUE(
      con.WaitUntil([](const VTerminal& t) { return t.GetCursorShape() == CursorShape::Underline; },
                    "the insert cursor"));
  con.Send("r\r");
  ASSERT_TRUE(con.WaitForText("Kreator 02", 17, 12));
  con.Send("dd");  // twice: as it was
  // Three presses in all take the field from No to Yes, No and Yes again.
  con.Send("d");
  ASSERT_TRUE(con.WaitForText("AllowNew: Yes", 7, 13));
  con.SendKey(Key::Esc);
  // Waiting for the window to close keeps the file from being read while the editor is still
  // finishing.
  ASSERT_TRUE(WaitGone(con, "E) Edit Answers", 4, 14));
  ASSERT_TRUE(con.WaitForText("Best pets", 5, 8));
  std::vector<data::BoothRecord> booths = ReadBooths(dir);
  ASSERT_EQ(booths.size(), 3u);
  EXPECT_EQ(booths[1].Topic.Text(), "Best pets");
  EXPECT_EQ(booths[1].Question.Text(), "Question 02?");
  EXPECT_EQ(booths[1].Creator.Text(), "Kreator 02");
  EXPECT_EQ(booths[1].AllowNew, 1);
  // The untouched count, 2 for the second booth, and the unchanged first booth show that only the
  // edited fields of one record were altered.
  EXPECT_EQ(booths[1].VoteCount[0], 2);
  EXPECT_EQ(booths[0].Topic.Text(), "Topic 01");
  LeaveSetup(setup, false);
}

TEST(SetupAnswerEditor, AnAnswerTypedIntoTheFirstFreeSlotIsAppended) {
  TempDir dir;
  Answers answers;
  int32_t a = answers.Add("Red"), b = answers.Add("Green"), c = answers.Add("Blue");
  dir.WriteFile("PLARK.DAT",
                BoothBytes({MakeBooth("Colours", "Which?", "Sam", {a, b, c}, {5, 6, 7})}));
  dir.WriteFile("PLARK.ASW", answers.bytes);
  const size_t oldEnd = answers.bytes.size();
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(OpenBoothList(con));
  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitForText("E) Edit Answers", 4, 14));
  con.Send("e");
  ASSERT_TRUE(con.WaitForText("Red", 5, 9));
  EXPECT_TRUE(con.WaitForText("Blue", 5, 11));
  EXPECT_TRUE(con.WaitForText("-   ", 5, 12));
  EXPECT_TRUE(con.WaitForText("-   ", 5, 18));
  EXPECT_TRUE(con.WaitForText(" Enter to Edit ", 59, 19));
  // Three steps down from the first answer on row 9 reach the fourth slot on row 12, the first one
  // showing "-".
  Press(con, Key::Down, 3);
  con.SendKey(Key::Enter);
  ASSERT_TRUE(WaitForFieldCursor(con, 12));
  con.Send(
      "\x19"
      "Yellow\r");
  ASSERT_TRUE(con.WaitForText("Yellow", 5, 12));
  // One Esc closes the answer editor and a second the topic editor; the files are read only after
  // both.
  con.SendKey(Key::Esc);
  ASSERT_TRUE(con.WaitForText("E) Edit Answers", 4, 14));
  con.SendKey(Key::Esc);
  ASSERT_TRUE(WaitGone(con, "E) Edit Answers", 4, 14));
  std::string asw = dir.ReadFile("PLARK.ASW");
  data::BoothRecord booth = ReadBooths(dir)[0];
  // Adding one answer writes the whole set anew at the old end of the file, so even the first
  // answer's position moves.
  EXPECT_EQ(booth.AnswerPos[0], static_cast<int32_t>(oldEnd));
  EXPECT_EQ(AnswerAt(asw, booth.AnswerPos[0]), "Red");
  EXPECT_EQ(AnswerAt(asw, booth.AnswerPos[2]), "Blue");
  EXPECT_EQ(AnswerAt(asw, booth.AnswerPos[3]), "Yellow");
  EXPECT_EQ(booth.AnswerPos[4], -1);
  // The old strings stay in place and four new ones follow, each a length byte plus its text: 4 +
  // 6 + 5 + 7 = 22 bytes.
  EXPECT_EQ(asw.size(), oldEnd + 4 + 6 + 5 + 7);

  // A "-" in answer 2 drops it and every answer after it; the votes stay.
  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitForText("E) Edit Answers", 4, 14));
  con.Send("e");
  ASSERT_TRUE(con.WaitForText("Yellow", 5, 12));
  con.SendKey(Key::Down);
  con.SendKey(Key::Enter);
  ASSERT_TRUE(WaitForFieldCursor(con, 10));
  con.Send("\x19-\r");
  // The four spaces after the dash cover the rest of "Green", showing that the old text was wiped.
  ASSERT_TRUE(con.WaitForText("-    ", 5, 10));
  con.SendKey(Key::Esc);
  ASSERT_TRUE(con.WaitForText("E) Edit Answers", 4, 14));
  con.SendKey(Key::Esc);
  ASSERT_TRUE(WaitGone(con, "E) Edit Answers", 4, 14));
  booth = ReadBooths(dir)[0];
  EXPECT_EQ(AnswerAt(dir.ReadFile("PLARK.ASW"), booth.AnswerPos[0]), "Red");
  for (size_t j = 1; j < 64; ++j) EXPECT_EQ(booth.AnswerPos[j], -1) << j;
  EXPECT_EQ(booth.VoteCount[1], 6);
  EXPECT_EQ(booth.VoteCount[2], 7);
  // Changed answers bring up the packing question on leaving, which the edits of topic, question
  // and creator do not.
  LeaveSetup(setup, true, "n");
}

TEST(SetupResults, BarsForVotesOneTwoAndZero) {
  TempDir dir;
  Answers answers;
  int32_t a = answers.Add("Cats"), b = answers.Add("Dogs"), c = answers.Add("Fish");
  dir.WriteFile("PLARK.DAT",
                BoothBytes({MakeBooth("Pets", "Which?", "Sam", {a, b, c}, {1, 2, 0})}));
  dir.WriteFile("PLARK.ASW", answers.bytes);
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(OpenBoothList(con));
  ASSERT_TRUE(WaitForListBar(con, 1));
  // The dump must be taken from a settled screen, as it is later compared whole to show that
  // closing the results restores the list.
  ASSERT_TRUE(WaitForKeysDone(con));
  const std::string list = ScreenDump(con.Screen());
  con.Send("r");
  ASSERT_TRUE(con.WaitForText("Cats", 5, 7));
  // Of 3 votes, 1 is 33.3% and 2 are 66.7%. On ten cells that is 3.33, drawn as three full cells,
  // and 6.67, drawn as six and a half block; the small remainder of the first draws nothing.
  EXPECT_TRUE(con.WaitForText("[███       ] 33.3% (1)", 50, 7));
  EXPECT_TRUE(con.WaitForText("[██████▌   ] 66.7% (2)", 50, 8));
  EXPECT_TRUE(con.WaitForText("[          ] 0.0% (0)", 50, 9));
  EXPECT_TRUE(con.WaitForText("\u2561 \u2193/\u2191 Scroll \u255E\u2550\u255D", 61, 17));
  // The opening bracket is in column 50, the ten cells in 51 to 60, the closing bracket in 61 and
  // the percentage from 63.
  EXPECT_EQ(con.Screen().Fg(51, 7), 9);   // the bar in HighlightColor
  EXPECT_EQ(con.Screen().Fg(63, 7), 11);  // the percentage in HotkeyColor
  EXPECT_EQ(con.Screen().Fg(50, 7), 1);   // brackets in BorderColor
  con.SendKey(Key::Esc);
  ASSERT_TRUE(
      con.WaitUntil([&](const VTerminal& t) { return ScreenDump(t) == list; }, "the list back"));
  EXPECT_EQ(ReadBooths(dir)[0].VoteCount[1], 2);
  LeaveSetup(setup, false);
}

}  // namespace
}  // namespace harness
