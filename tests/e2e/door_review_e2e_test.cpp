// The door end to end: the sysop's console around the setup run from the
// configuration dialog, the local screen of a results list, "Other" behind
// a "More?" answered N.

#include <sys/stat.h>

#include <string>

#include "door_e2e.h"

namespace harness {
namespace {

// The door's configuration dialog on the local call's own terminal.
Program DialogOnOwnTerminal(const TempDir& dir) {
  DorinfoFields local;
  local.port = "COM0";
  dir.WriteDorinfo(local);
  Program prog = Program::Plark(dir, {"-P" + dir.Work() + "/"});
  prog.line = LineKind::None;
  prog.console = ConsoleKind::Stdio;
  return prog;
}

TEST(DoorReviewSetupChild, TheSetupsClosingScreenStaysWhenTheDoorEndsAfterIt) {
  TempDir dir;
  DoorProcess door(DialogOnOwnTerminal(dir));
  Side& con = door.Console();
  ASSERT_TRUE(con.WaitForText("Run PLSETUP.EXE now? (Y/n)", 1, 2));
  con.Send("\r");
  ASSERT_TRUE(con.WaitForText("General Setup Options", 29, 11));
  con.SendKey(Key::Esc);
  ASSERT_EQ(door.WaitForExit(), 0);
  ASSERT_TRUE(con.WaitForQuiet(0.2));
  // What the sysop is left with is the setup's last screen, not the door's
  // dialog drawn again over it.
  EXPECT_TRUE(con.Screen().ShowsAt("Configuration Saved.", 2, 3));
  EXPECT_FALSE(con.Screen().Shows("Run PLSETUP.EXE now?"));
}

TEST(DoorReviewSetupChild, ASetupThatCannotStartIsToldOnTheDialogsScreen) {
  TempDir dir;
  Program prog = DialogOnOwnTerminal(dir);
  // The door alone in a directory: no plsetup beside it.
  mkdir(dir.Path("bin").c_str(), 0755);
  dir.CopyIn(prog.binary, "bin/plark");
  chmod(dir.Path("bin/plark").c_str(), 0755);
  prog.binary = dir.Path("bin/plark");
  DoorProcess door(prog);
  Side& con = door.Console();
  ASSERT_TRUE(con.WaitForText("Run PLSETUP.EXE now? (Y/n)", 1, 2));
  con.Send("y");
  ASSERT_EQ(door.WaitForExit(), 0);
  ASSERT_TRUE(con.WaitForQuiet(0.2));
  EXPECT_TRUE(con.Screen().RowIs(1, "Configuration file not found."));
  EXPECT_TRUE(con.Screen().RowIs(3, "Cannot run PLSETUP.EXE (not enough memory or file not found)"));
  EXPECT_TRUE(con.Screen().RowIs(4, "Please run PLSETUP.EXE before running Pollark"));
}


TEST(DoorReviewResults, TheLeadingAnswerBlinksOnTheSysopsScreenAsOnTheCallers) {
  Node node;
  const int john = node.AddUser("John Smith");
  node.AddBooth("First", "One?", {"a", "b"}, {1, 0}, false, {john});
  DoorProcess door(node.Door());
  ASSERT_TRUE(ToBoothList(door, 2));
  ASSERT_TRUE(WaitFor(door.Caller(), kSelect));
  ASSERT_TRUE(SendUntil(door.Caller(), "1\r", kResults));
  ASSERT_TRUE(WaitFor(door.Console(), kResults));
  for (Side* side : {&door.Caller(), &door.Console()}) {
    EXPECT_TRUE(side->Screen().Blink(6, 9)) << side->Name();
    EXPECT_FALSE(side->Screen().Blink(46, 9)) << side->Name();
    EXPECT_FALSE(side->Screen().Blink(6, 10)) << side->Name();
  }
}

TEST(DoorReviewVoting, OtherCanBeChosenAfterMoreNHidIt) {
  Node node;
  std::vector<std::string> answers;
  for (int i = 1; i <= 11; ++i) answers.push_back("Answer " + std::to_string(i));
  node.AddBooth("Open", "Which?", answers, {}, true);
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToBoothList(door, 1));
  ASSERT_TRUE(SendUntil(caller, "n", kSelect));
  // The eleventh answer is followed by "Other": the page asks first.
  ASSERT_TRUE(SendUntil(caller, "1\r", kMore));
  EXPECT_TRUE(caller.Screen().RowIs(19, "[11] Answer 11"));
  ASSERT_TRUE(SendUntil(caller, "n", kSelect));
  EXPECT_FALSE(caller.Screen().Shows("Other"));
  caller.Send("12\r");
  ASSERT_TRUE(caller.WaitForText("[Enter New Vote Choice]", 29, 6));
}

}  // namespace
}  // namespace harness
