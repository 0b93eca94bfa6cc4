// The door end to end where its review found it wanting: the sysop's console
// around the setup run from the configuration dialog, and the local screen
// of a results list.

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

}  // namespace
}  // namespace harness
