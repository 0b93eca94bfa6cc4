// F1 on every screen of the setup shows that screen's help topic, and Esc
// puts the screen back exactly; packing at the end of the setup.

#include <string>
#include <vector>

#include "setup/help_file.h"
#include "setup_e2e.h"

namespace harness {
namespace {

// Drives the setup through its console and checks the F1 help and the packing of the answer file
// at exit. CheckHelp does the common work: it takes a picture of the settled screen through
// Capture, opens the help and demands the same picture and cursor after Esc. The tests wait for a
// known text before the next step, since the setup is a separate process. The packing tests start
// from the files of WritePackExample and read them back after the setup has ended.
struct Shown {
  std::string cells;
  Position cursor;
};

Shown Capture(Side& con) {
  // The F1 and Esc round trip makes the setup finish all earlier keys first. Without it the
  // picture could catch a half-drawn screen, and the later comparison would fail.
  EXPECT_TRUE(WaitForKeysDone(con));
  return {ScreenDump(con.Screen()), con.Screen().Cursor()};
}

// F1, the topic's heading in the help window, Esc, and the screen as before.
void CheckHelp(Side& con, const std::string& heading) {
  SCOPED_TRACE(heading);
  Shown before = Capture(con);
  con.SendKey(Key::F1);
  ASSERT_TRUE(con.WaitForText(heading, 12, 7));
  EXPECT_EQ(con.Screen().Fg(12, 7), 9);  // a heading line, in light blue
  con.SendKey(Key::Esc);
  // Polls for the whole picture, because the window goes away some time after Esc is sent.
  // ScreenDump does not hold the cursor, so that is checked separately.
  ASSERT_TRUE(con.WaitUntil([&](const VTerminal& t) { return ScreenDump(t) == before.cells; },
                            "the screen back"));
  EXPECT_EQ(con.Screen().Cursor(), before.cursor);
}

TEST(SetupHelp, TheInstalledHelpFileHoldsEveryTopicTheSetupAsksFor) {
  const std::string file = std::string(POLLARK_BIN_DIR) + "/PLSETUP.HLP";
  for (const char* topic : {"MAIN", "GENOPT", "COLORS", "BOOTHS", "EDITTOPIC", "ANSWERS", "RESULTS",
                            "PACK", "MISSING"}) {
    SCOPED_TRACE(topic);
    std::vector<std::string> lines = setup::LoadHelpTopic(file, topic, file).lines;
    // This must stop the test on failure: lines[0] is read next and does not exist in an empty
    // topic.
    ASSERT_GT(lines.size(), 5u);
    EXPECT_EQ(lines[0][0], '~');  // each starts with its heading
    EXPECT_NE(lines[0], "Cannot locate help topic,");
    for (const std::string& line : lines)
      EXPECT_LE(line.size() - (line.starts_with("~") ? 1 : 0), 58u) << line;
  }
}

TEST(SetupHelp, F1OnEveryScreenShowsItsTopic) {
  TempDir dir;  // no PLSETUP.HLP here: the one beside the binary is read
  Answers answers;
  int32_t a = answers.Add("Yes");
  // One answer with one vote gives the 100.0 awaited on the results screen. The answer is the
  // first in its file, so its position is 0.
  dir.WriteFile("PLARK.DAT", BoothBytes({MakeBooth("Pets", "Which?", "Sam", {a}, {1})}));
  dir.WriteFile("PLARK.ASW", answers.bytes);
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(WaitForMainMenu(con));
  CheckHelp(con, "Pollark Setup - Main Menu");

  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitForText("[F1=Help]", 50, 24));
  CheckHelp(con, "General Setup Options");
  con.SendKey(Key::Esc);
  ASSERT_TRUE(WaitForBar(con, 1));

  con.SendKey(Key::Down);
  ASSERT_TRUE(WaitForBar(con, 2));
  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitForText("(r)", 40, 20));
  CheckHelp(con, "Color Configuration");
  // Enter, not Esc, leaves the colour screen: Esc there restores the colours of entry and stays.
  con.SendKey(Key::Enter);
  ASSERT_TRUE(
      con.WaitUntil([](const VTerminal& t) { return t.RowTrimmed(25).empty(); }, "colours left"));

  con.SendKey(Key::Down);
  ASSERT_TRUE(WaitForBar(con, 3));
  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitForText("Pets", 5, 7));
  CheckHelp(con, "Booth Operations");
  con.Send("r");
  ASSERT_TRUE(con.WaitForText("100.0", 63, 7));
  CheckHelp(con, "Booth Results");
  con.SendKey(Key::Esc);
  ASSERT_TRUE(con.WaitForText("Pets    ", 5, 7));
  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitForText("E) Edit Answers", 4, 14));
  CheckHelp(con, "Edit Booth");
  con.Send("e");
  ASSERT_TRUE(con.WaitForText("Enter to Edit", 60, 19));
  CheckHelp(con, "Edit Answers");
  con.SendKey(Key::Esc);
  ASSERT_TRUE(con.WaitForText("E) Edit Answers", 4, 14));
  con.SendKey(Key::Esc);
  ASSERT_TRUE(con.WaitForText("Available Topics", 7, 6));
  con.SendKey(Key::Esc);
  ASSERT_TRUE(WaitForBar(con, 3));

  // The answer editor set PackPending: leaving asks.
  con.SendKey(Key::Esc);
  ASSERT_TRUE(WaitForPackQuestion(con));
  CheckHelp(con, "Packing the Answer File");
  con.Send("n");
  ASSERT_EQ(setup.WaitForExit(), 0);
}

TEST(SetupHelp, TheMissingFileBoxHasItsOwnTopic) {
  TempDir dir;
  dir.WriteFile("PLARK.DAT", BoothBytes({MakeBooth("Pets", "Which?", "Sam", {0})}));
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(EnterBoothOperations(con));
  ASSERT_TRUE(con.WaitForText("Pets", 5, 7));
  con.Send("r");  // no PLARK.ASW
  ASSERT_TRUE(con.WaitForText("No results available", 30, 11));
  CheckHelp(con, "A Data File Is Missing");
  con.Send("x");
  ASSERT_TRUE(con.WaitForText("Pets    ", 5, 7));
  con.SendKey(Key::Esc);
  ASSERT_TRUE(WaitForBar(con, 3));
  // The answer editor was not opened in this run, so no pack question comes between this Esc and
  // the exit.
  con.SendKey(Key::Esc);
  ASSERT_EQ(setup.WaitForExit(), 0);
}

TEST(SetupHelp, NoHelpFileAnywhereIsAHelpPageNamingTheCurrentDirectory) {
  TempDir dir;
  dir.MakeDir("bin");
  // The setup also looks for its help beside the binary, so it runs as a copy from bin; neither
  // bin nor the current directory bbs holds a PLSETUP.HLP.
  dir.CopyIn(std::string(POLLARK_BIN_DIR) + "/plsetup", "bin/plsetup");
  dir.MakeDir("bbs");
  Program prog = Program::Plsetup(dir);
  prog.binary = dir.Path("bin/plsetup");
  prog.cwd = dir.Path("bbs");
  DoorProcess setup(prog);
  Side& con = setup.Console();
  ASSERT_TRUE(WaitForMainMenu(con));
  con.SendKey(Key::F1);
  ASSERT_TRUE(con.WaitForText("Cannot locate help file,", 12, 7));
  EXPECT_EQ(con.Screen().Fg(12, 7), 15);
  std::string path = con.Screen().Text(12, 8, 58);
  EXPECT_NE(path.find("/bbs/PLSETUP.HLP"), std::string::npos) << path;
  con.SendKey(Key::Esc);
  ASSERT_TRUE(WaitForBar(con, 1));
  con.SendKey(Key::Esc);
  ASSERT_EQ(setup.WaitForExit(), 0);
}

// The packing example: 3 booths with 2, 0 and 4 answers among stale copies.
struct PackExample {
  std::string answers;
  std::vector<data::BoothRecord> booths;
};

// A record is a length byte plus its text, and Add returns where it starts. With the stale records
// between them the live answers start at 10, 24, 29, 35, 53 and 58, so packing has to move each of
// them.
PackExample MakePackExample() {
  Answers asw;
  asw.Add("stale one");
  int32_t a1 = asw.Add("Red");
  asw.Add("stale two");
  int32_t a2 = asw.Add("Blue");
  int32_t c1 = asw.Add("North"), c2 = asw.Add("South");
  asw.Add("stale three");
  int32_t c3 = asw.Add("East"), c4 = asw.Add("West");
  asw.Add("stale four");
  return {
      asw.bytes,
      {MakeBooth("Colours", "Which?", "Sam", {a1, a2}, {3, 4}), MakeBooth("Empty", "None?", "Sam"),
       MakeBooth("Compass", "Where?", "Sam", {c1, c2, c3, c4}, {1, 0, 2, 5})}};
}

// PackPending is already set in the configuration, so Esc at the main menu brings the pack
// question without a visit to the answer editor.
void WritePackExample(const TempDir& dir) {
  PackExample example = MakePackExample();
  dir.WriteFile("PLARK.DAT", BoothBytes(example.booths));
  dir.WriteFile("PLARK.ASW", example.answers);
  data::ConfigRecord config;
  config.PackPending = 1;
  dir.WriteFile("PLARK.CFG", EncodeConfig(config));
}

TEST(SetupPacking, YesLeavesExactlyTheSixAnswersFromByteZero) {
  TempDir dir;
  WritePackExample(dir);
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(WaitForMainMenu(con));
  con.SendKey(Key::Esc);
  ASSERT_TRUE(WaitForPackQuestion(con));
  EXPECT_TRUE(con.WaitForText("Pollark Setup - Packing", 22, 9));
  EXPECT_TRUE(con.Screen().Blink(39, 9));
  con.Send("y");
  ASSERT_EQ(setup.WaitForExit(), 0);
  EXPECT_TRUE(con.Screen().ShowsAt(" Configuration Saved.", 1, 3));

  std::string asw = dir.ReadFile("PLARK.ASW");
  // The literals are split before Blue and East because B and E are hex digits and would be read
  // as part of the \x04 escape.
  EXPECT_EQ(asw, std::string("\x03Red\x04"
                             "Blue\x05North\x05South\x04"
                             "East\x04West"));
  std::vector<data::BoothRecord> booths = ReadBooths(dir);
  ASSERT_EQ(booths.size(), 3u);
  EXPECT_EQ(booths[0].AnswerPos[0], 0);
  EXPECT_EQ(booths[0].AnswerPos[1], 4);
  EXPECT_EQ(booths[0].AnswerPos[2], -1);
  EXPECT_EQ(booths[1].AnswerPos[0], -1);
  // Red and Blue take 4 and 5 bytes, so North starts at 9; the next records follow at 15, 21 and
  // 26. The fifth slot must still read -1, unused.
  EXPECT_EQ((std::vector<int32_t>(booths[2].AnswerPos.begin(), booths[2].AnswerPos.begin() + 5)),
            (std::vector<int32_t>{9, 15, 21, 26, -1}));
  // Votes go with the answer's slot, not its file position, so West keeps its 5.
  EXPECT_EQ(booths[2].VoteCount[3], 5);
  EXPECT_EQ(DecodeConfig(dir.ReadFile("PLARK.CFG")).PackPending, 0);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"PLARK.ASW", "PLARK.CFG", "PLARK.DAT"}));
}

TEST(SetupPacking, NoKeepsThePendingFlagAndTheFiles) {
  TempDir dir;
  WritePackExample(dir);
  const std::string dat = dir.ReadFile("PLARK.DAT"), asw = dir.ReadFile("PLARK.ASW");
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(WaitForMainMenu(con));
  con.SendKey(Key::Esc);
  ASSERT_TRUE(WaitForPackQuestion(con));
  con.Send("x7");
  // Waits until x and 7 have been read; otherwise the check below could pass before the setup had
  // seen them.
  ASSERT_TRUE(WaitForKeysDone(con));
  EXPECT_FALSE(setup.Exited());
  con.Send("n");
  ASSERT_EQ(setup.WaitForExit(), 0);
  EXPECT_EQ(DecodeConfig(dir.ReadFile("PLARK.CFG")).PackPending, 1);
  EXPECT_EQ(dir.ReadFile("PLARK.DAT"), dat);
  EXPECT_EQ(dir.ReadFile("PLARK.ASW"), asw);
}

TEST(SetupPacking, ASetupKilledAtTheQuestionLeavesTheOldConfiguration) {
  TempDir dir;
  WritePackExample(dir);
  const std::string cfg = dir.ReadFile("PLARK.CFG");
  DoorProcess setup(Program::Plsetup(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(WaitForMainMenu(con));
  con.Send("\r");
  ASSERT_TRUE(con.WaitForText("[F1=Help]", 50, 24));
  con.Send("a");  // a change that must not reach the file
  ASSERT_TRUE(con.WaitForText("ON ", 43, 19));
  con.SendKey(Key::Esc);
  ASSERT_TRUE(WaitForBar(con, 1));
  con.SendKey(Key::Esc);
  ASSERT_TRUE(WaitForPackQuestion(con));
  setup.CloseConsole();  // the terminal goes away
  EXPECT_NE(setup.WaitForExit(), kStillRunning);
  // The filter was already switched on the screen, so an unchanged file shows that nothing is
  // saved before the pack question is answered.
  EXPECT_EQ(dir.ReadFile("PLARK.CFG"), cfg);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"PLARK.ASW", "PLARK.CFG", "PLARK.DAT"}));
}

}  // namespace
}  // namespace harness
