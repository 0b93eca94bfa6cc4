// The door's start-up end to end: the configuration dialog on the sysop's
// console, the setup run from it, a broken configuration, and a node at the
// limits (10008 booths, 2000 callers).

#include <sys/stat.h>

#include <string>

#include "door_e2e.h"

namespace harness {
namespace {

// Moves the clock past the dialog's five seconds until `text` shows on the
// side (a move made before the wait started is made again).
::testing::AssertionResult PassDialogWait(DoorProcess& door, Side& side, std::string_view text) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    door.AdvanceClock(5.1);
    if (side.WaitForTextAnywhere(text, 0.25)) return ::testing::AssertionSuccess();
  }
  return side.WaitForTextAnywhere(text);
}

// Without a configuration the console asks to run the setup.
::testing::AssertionResult AsksToRunSetup(Side& console) {
  return console.WaitForText("Run PLSETUP.EXE now? (Y/n) ", 1, 2);
}

// A key other than Y or Enter at the question, then the advice under it.
::testing::AssertionResult DeclineSetup(Side& console, std::string_view key) {
  auto asked = AsksToRunSetup(console);
  if (!asked) return asked;
  console.Send(key);
  return console.WaitForText("Please run PLSETUP.EXE before running Pollark", 1, 3);
}

TEST(DoorStartup, NoConfigurationAndNoKeyTimesOutOnTheConsole) {
  Node node;
  node.writeConfig = false;
  DoorProcess door(node.Door());
  Side& console = door.Console();
  ASSERT_TRUE(console.WaitForText("Configuration file not found.", 1, 1));
  ASSERT_TRUE(AsksToRunSetup(console));
  ASSERT_TRUE(console.WaitForQuiet(0.3));
  EXPECT_FALSE(door.Exited());  // waiting on the clock, not on the real time
  ASSERT_TRUE(PassDialogWait(door, console, "Keyboard timeout -- aborting"));
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_TRUE(console.Screen().RowIs(3, "Keyboard timeout -- aborting"));
  EXPECT_TRUE(console.Screen().RowIs(4, "Please run PLSETUP.EXE before running Pollark"));
  // The modem line is never touched, and nothing is made in the node but
  // the sysop's log.
  EXPECT_EQ(door.Caller().Raw(), "");
  EXPECT_EQ(node.dir.List(), (std::vector<std::string>{"DORINFO1.DEF", "PLARK.LOG"}));
  EXPECT_NE(node.dir.ReadFile("PLARK.LOG").find("Keyboard timeout -- aborting\n"),
            std::string::npos);
}

TEST(DoorStartup, AKeyOtherThanYesEndsWithTheAdvice) {
  Node node;
  node.writeConfig = false;
  DoorProcess door(node.Door());
  Side& console = door.Console();
  ASSERT_TRUE(DeclineSetup(console, "n"));
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_EQ(door.Caller().Raw(), "");
}

TEST(DoorStartup, WithoutASysopsConsoleNoKeyIsReadAndTheTextGoesToStderr) {
  Node node;
  node.writeConfig = false;
  Program p = node.Door();
  p.console = ConsoleKind::None;
  p.rawPtys = true;  // no echo by the pty itself
  DoorProcess door(p);
  ASSERT_TRUE(door.Stderr().WaitForTextAnywhere("Run PLSETUP.EXE now? (Y/n)"));
  door.Caller().Send("y\r");  // the caller's keys start nothing
  ASSERT_TRUE(PassDialogWait(door, door.Stderr(), "Keyboard timeout -- aborting"));
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_TRUE(door.Stderr().Screen().Shows("Configuration file not found."));
  EXPECT_TRUE(door.Stderr().Screen().Shows("Please run PLSETUP.EXE before running Pollark"));
  EXPECT_EQ(door.Caller().Raw(), "");
  EXPECT_FALSE(node.dir.Exists("PLARK.CFG"));
}

TEST(DoorStartup, ALocalCallsOwnTerminalIsTheSysopsConsole) {
  Node node;
  node.writeConfig = false;
  node.dorinfo.port = "COM0";
  Program p = node.Door();
  p.line = LineKind::None;
  p.console = ConsoleKind::Stdio;
  DoorProcess door(p);
  Side& console = door.Console();
  ASSERT_TRUE(DeclineSetup(console, "x"));
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(DoorStartup, EnterRunsTheSetupOnTheConsoleAndTheDoorEndsAfterIt) {
  Node node;
  node.writeConfig = false;
  DoorProcess door(node.Door());
  Side& console = door.Console();
  ASSERT_TRUE(AsksToRunSetup(console));
  console.Send("\r");
  ASSERT_TRUE(console.WaitForText("General Setup Options", 29, 11));
  console.SendKey(Key::Esc);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_EQ(node.dir.ReadFile("PLARK.CFG").size(), 256u);
  // The door did not go on with the new configuration.
  EXPECT_FALSE(node.dir.Exists("PLARK.USR"));
  EXPECT_EQ(door.Caller().Raw(), "");
}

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

TEST(DoorStartup, TheSetupsClosingScreenStaysWhenTheDoorEndsAfterIt) {
  TempDir dir;
  DoorProcess door(DialogOnOwnTerminal(dir));
  Side& con = door.Console();
  ASSERT_TRUE(con.WaitForText("Run PLSETUP.EXE now? (Y/n)", 1, 2));
  con.Send("\r");
  ASSERT_TRUE(con.WaitForText("General Setup Options", 29, 11));
  con.SendKey(Key::Esc);
  ASSERT_EQ(door.WaitForExit(), 0);
  ASSERT_TRUE(con.WaitForClose());  // all the door and the setup wrote is read
  // What the sysop is left with is the setup's last screen, not the door's
  // dialog drawn again over it.
  EXPECT_TRUE(con.Screen().ShowsAt("Configuration Saved.", 2, 3));
  EXPECT_FALSE(con.Screen().Shows("Run PLSETUP.EXE now?"));
}

TEST(DoorStartup, ASetupThatCannotStartIsToldOnTheDialogsScreen) {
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
  ASSERT_TRUE(con.WaitForClose());
  EXPECT_TRUE(con.Screen().RowIs(1, "Configuration file not found."));
  EXPECT_TRUE(
      con.Screen().RowIs(3, "Cannot run PLSETUP.EXE (not enough memory or file not found)"));
  EXPECT_TRUE(con.Screen().RowIs(4, "Please run PLSETUP.EXE before running Pollark"));
}

TEST(DoorStartup, AShortConfigurationIsRunTimeError100) {
  Node node;
  node.writeConfig = false;
  node.dir.WriteFile("PLARK.CFG", std::string(100, '\0'));
  DoorProcess door(node.Door());
  EXPECT_EQ(door.WaitForExit(), 100);
  EXPECT_TRUE(door.Stderr().WaitForTextAnywhere("100") ||
              door.Console().WaitForTextAnywhere("100"));
  EXPECT_EQ(door.Caller().Raw(), "");
}

// 10008 booths and 2000 callers, the caller the last of them, who has voted
// on every booth but a few.
struct FullNode {
  Node node;
  std::vector<uint32_t> open = {5, 4000, 10007, 10008};  // booth numbers not voted on
  FullNode() {
    for (int u = 0; u < data::kMaxUsers - 1; ++u) node.AddUser("Caller " + std::to_string(u));
    node.AddUser("John Smith");
    for (uint32_t b = 1; b <= 10008; ++b) {
      data::BoothRecord& booth =
          node.AddBooth("Booth " + std::to_string(b), "Question " + std::to_string(b),
                        {"Yes", "No"}, {1, 0}, false, {0});
      bool isOpen = std::find(open.begin(), open.end(), b) != open.end();
      if (!isOpen) booth.Voted[data::kMaxUsers - 1] = 1;
    }
  }
};

TEST(DoorStartup, TenThousandBoothsAndTwoThousandCallers) {
  FullNode full;
  DoorProcess door(full.node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToMainMenu(door));
  ASSERT_TRUE(SendUntil(caller, "\r", kVoteOnAllNew));
  EXPECT_TRUE(t.RowIs(9, "[05] Booth 5"));
  EXPECT_TRUE(t.RowIs(10, "[4000] Booth 4000"));
  EXPECT_TRUE(t.RowIs(11, "[10007] Booth 10007"));
  EXPECT_TRUE(t.RowIs(12, "[10008] Booth 10008"));
  EXPECT_TRUE(t.RowIs(13, ""));
  ASSERT_TRUE(SendUntil(caller, "n", kSelect));
  caller.Send("10008\r");
  ASSERT_TRUE(caller.WaitForText("Question 10008", 33, 6));
  ASSERT_TRUE(WaitFor(caller, kSelect));
  caller.Send("2\ry");
  ASSERT_TRUE(caller.WaitForText("50.0% (1 Vote)", 63, 10));
  caller.Send("\r");
  ASSERT_TRUE(WaitForList(caller, "[4000] Booth 4000", 10));
  EXPECT_TRUE(t.RowIs(12, ""));
  caller.Send("\r\x1b");
  ASSERT_TRUE(caller.WaitForTextAnywhere("Please wait..."));
  EXPECT_EQ(door.WaitForExit(), 0);
  std::vector<data::BoothRecord> booths = full.node.ReadBooths();
  ASSERT_EQ(booths.size(), 10008u);
  EXPECT_EQ(booths[10007].Voted[data::kMaxUsers - 1], 1);
  EXPECT_EQ(booths[10007].VoteCount[1], 1);
  EXPECT_EQ(full.node.ReadUsers().size(), 2000u);
}

TEST(DoorStartup, ANewCallerBeyondTwoThousandIsTurnedAway) {
  Node node;
  for (int u = 0; u < data::kMaxUsers; ++u) node.AddUser("Caller " + std::to_string(u));
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(caller.WaitForTextAnywhere("Sorry, there is a maximum of 2000 users in Pollark"));
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_TRUE(caller.Screen().ShowsAt("[Pollark Error]", 3, 1));
  EXPECT_TRUE(caller.Screen().ShowsAt(
      " " + Utf("\xFE") + " You have exceeded this limit, returning to BBS...", 1, 3));
  EXPECT_EQ(caller.Screen().Fg(1, 1), 4);
  EXPECT_EQ(node.ReadUsers().size(), 2000u);
}

}  // namespace
}  // namespace harness
