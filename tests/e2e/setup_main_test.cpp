// The setup end to end on a pty: start-up, the main menu and the save.

#include <string>

#include "data/config_record.h"
#include "setup_e2e.h"

namespace harness {
namespace {

// Runs the setup in a scratch directory and checks the main menu from the first screen to the
// saved configuration. Each test waits for the menu before it sends a key, and ends the setup from
// the menu with exit code 0. The file and the closing screen are looked at only after that exit,
// when both are final.
TEST(SetupStart, EscAtOnceInAnEmptyDirectorySavesTheDefaults) {
  TempDir dir;
  DoorProcess setup(SetupIn(dir));
  ASSERT_TRUE(WaitForMainMenu(setup.Console()));
  EXPECT_TRUE(setup.Console().Screen().ShowsAt("Pollark v1.00a Setup", 29, 6));
  setup.Console().SendKey(Key::Esc);
  ASSERT_EQ(setup.WaitForExit(), 0);
  EXPECT_TRUE(setup.Console().Screen().ShowsAt(" Pollark Setup v1.00a", 1, 2));
  EXPECT_TRUE(setup.Console().Screen().ShowsAt(" Configuration Saved.", 1, 3));
  std::string rule;
  // The character takes several bytes in UTF-8, so the rule is built by appending strings; it is
  // 79 columns long.
  for (int i = 0; i < 79; ++i) rule += "─";
  EXPECT_TRUE(setup.Console().Screen().RowIs(1, rule));
  EXPECT_TRUE(setup.Console().Screen().RowIs(4, rule));
  std::string cfg = dir.ReadFile("PLARK.CFG");
  ASSERT_EQ(cfg.size(), 256u);
  EXPECT_EQ(DecodeConfig(cfg), data::ConfigRecord{});
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"PLARK.CFG"}));  // nothing else made
}

TEST(SetupMenu, ArrowsWrapLettersDoNothingAndF1ShowsMainHelp) {
  TempDir dir;
  InstallHelp(dir);
  DoorProcess setup(SetupIn(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(WaitForMainMenu(con));
  ASSERT_TRUE(WaitForBar(con, 1));
  con.SendKey(Key::Up);
  ASSERT_TRUE(WaitForBar(con, 4));
  con.SendKey(Key::Down);
  ASSERT_TRUE(WaitForBar(con, 1));
  con.SendKey(Key::Down);
  ASSERT_TRUE(WaitForBar(con, 2));
  con.Send("xq1 ");
  ASSERT_TRUE(WaitForKeysDone(con));
  EXPECT_TRUE(WaitForBar(con, 2));
  // Taken only after WaitForKeysDone, so the picture shows the menu with the ignored keys already
  // handled.
  const std::string before = ScreenDump(con.Screen());
  con.SendKey(Key::F1);
  ASSERT_TRUE(con.WaitForText("Pollark Setup - Main Menu", 12, 7));
  con.SendKey(Key::Esc);
  ASSERT_TRUE(
      con.WaitUntil([&](const VTerminal& t) { return ScreenDump(t) == before; }, "the menu back"));
  con.SendKey(Key::Down);
  ASSERT_TRUE(WaitForBar(con, 3));
  // Enter on "Return to DOS" ends like Esc.
  con.SendKey(Key::Down);
  ASSERT_TRUE(WaitForBar(con, 4));
  con.SendKey(Key::Enter);
  ASSERT_EQ(setup.WaitForExit(), 0);
  EXPECT_TRUE(con.Screen().ShowsAt(" Configuration Saved.", 1, 3));
}

TEST(SetupMenu, AnIdleSetupUsesNoProcessorTime) {
  TempDir dir;
  DoorProcess setup(SetupIn(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(WaitForMainMenu(con));
  // Start-up drawing must be over before the first reading, or its processor time would count as
  // idle time.
  ASSERT_TRUE(con.WaitForQuiet());
  const double before = setup.CpuSeconds();
  // A second of real time with nothing to do: the setup blocks on its keyboard.
  ASSERT_TRUE(con.WaitForQuiet(1.0));
  // Allows 0.05 seconds of processor time over about one second, far below what a loop polling
  // without a pause would use.
  EXPECT_LT(setup.CpuSeconds() - before, 0.05);
  con.SendKey(Key::Esc);
  ASSERT_EQ(setup.WaitForExit(), 0);
}

}  // namespace
}  // namespace harness
