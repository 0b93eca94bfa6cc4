// The setup and the door together: the door starts the setup when it finds
// no configuration, and obeys what the setup saved.

#include <string>

#include "door_e2e.h"
#include "setup_e2e.h"

namespace harness {
namespace {

TEST(SetupFromDoor, NoConfigurationAndEnterRunsTheSetupOnTheConsole) {
  TempDir dir;
  DorinfoFields local;
  local.port = "COM0";  // a local call: the sysop's keyboard may answer
  dir.WriteDorinfo(local);
  Program prog = Program::Plark(dir, {"-P" + dir.Work() + "/"});
  prog.line = LineKind::None;
  prog.console = ConsoleKind::Stdio;
  DoorProcess door(prog);
  Side& con = door.Console();
  ASSERT_TRUE(con.WaitForTextAnywhere("Run PLSETUP.EXE now? (Y/n)"));
  con.Send("\r");
  ASSERT_TRUE(WaitForMainMenu(con));
  EXPECT_FALSE(door.Exited());
  con.SendKey(Key::Esc);
  ASSERT_EQ(door.WaitForExit(), 0);
  // The setup's closing screen was shown (its title texts come a colour per
  // letter class, hence the pieces).
  EXPECT_NE(con.Raw().find("onfiguration"), std::string::npos);
  EXPECT_NE(con.Raw().find("aved"), std::string::npos);
  std::string cfg = dir.ReadFile("PLARK.CFG");
  ASSERT_EQ(cfg.size(), 256u);
  EXPECT_EQ(DecodeConfig(cfg), data::ConfigRecord{});
  // The door ended when the setup returned: it made no data files.
  EXPECT_FALSE(dir.Exists("PLARK.USR"));
}

TEST(SetupFromDoor, TheDoorObeysTheLimitsTheSetupSaved) {
  Node node;
  node.AddBooth("Colours", "Best colour?", {"Red", "Green"});
  node.Write();
  {
    DoorProcess setup(Program::Plsetup(node.dir));
    Side& con = setup.Console();
    ASSERT_TRUE(WaitForMainMenu(con));
    con.SendKey(Key::Enter);
    ASSERT_TRUE(con.WaitForText("[F1=Help]", 50, 24));
    con.Send("b");
    ASSERT_TRUE(WaitForFieldCursor(con, 20));
    con.Send(
        "\x19"
        "1\r");
    ASSERT_TRUE(con.WaitForText("1    ", 43, 20));
    con.SendKey(Key::Esc);
    ASSERT_TRUE(WaitForBar(con, 1));
    con.SendKey(Key::Esc);
    ASSERT_EQ(setup.WaitForExit(), 0);
  }
  ASSERT_EQ(DecodeConfig(node.dir.ReadFile("PLARK.CFG")).MaxBooths, 1);
  node.writeConfig = false;  // the door reads what the setup wrote
  DoorProcess door(node.Door());
  ASSERT_TRUE(ToMainMenu(door));
  door.Caller().Send("22\r");  // down twice: Enter New Topic
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere("Sorry, the SysOp has set a maximum of 1 booths"));
}

}  // namespace
}  // namespace harness
