// The setup ended from outside (its terminal gone, SIGHUP, SIGTERM) and on a
// data file it may only read: no half state, no leftover, and the settings
// changed in the visit kept whenever the end was not forced.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "data/config_record.h"
#include "setup_e2e.h"

namespace harness {
namespace {

// From the main menu: the profanity filter turned on, back at the menu.
::testing::AssertionResult TurnFilterOn(Side& con) {
  auto ok = WaitForMainMenu(con);
  if (!ok) return ok;
  con.SendKey(Key::Enter);
  ok = con.WaitForText("Profanity Filter: [OFF]", 24, 19);
  if (!ok) return ok;
  con.Send("a");
  ok = con.WaitForText("ON ", 43, 19);
  if (!ok) return ok;
  con.SendKey(Key::Esc);
  return WaitForBar(con, 1);
}

// A configuration with packing pending: leaving asks first, with PLARK.CF$
// already made beside PLARK.CFG.
std::string PendingConfig() {
  data::ConfigRecord config;
  config.PackPending = 1;
  return EncodeConfig(config);
}

struct Ending {
  const char* name;
  bool atPackQuestion;  // else at the main menu
  int signal;           // 0: the sysop's terminal closes
};

void PrintTo(const Ending& ending, std::ostream* os) { *os << ending.name; }

class SetupEndedFromOutside : public ::testing::TestWithParam<Ending> {};

TEST_P(SetupEndedFromOutside, EndsLeavingNoHalfStateAndNoLeftover) {
  const Ending& e = GetParam();
  TempDir dir;
  const std::string cfg = PendingConfig();
  dir.WriteFile("PLARK.CFG", cfg);
  dir.WriteFile("PLARK.DAT", BoothBytes({MakeBooth("Lunch", "What?", "Anna Smith")}));
  DoorProcess setup(SetupIn(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(TurnFilterOn(con));
  if (e.atPackQuestion) {
    con.SendKey(Key::Esc);
    ASSERT_TRUE(WaitForPackQuestion(con));
    ASSERT_EQ(dir.List(), (std::vector<std::string>{"PLARK.CF$", "PLARK.CFG", "PLARK.DAT"}));
  }
  if (e.signal == 0)
    setup.CloseConsole();
  else
    setup.Signal(e.signal);
  EXPECT_NE(setup.WaitForExit(), kStillRunning);
  EXPECT_EQ(dir.ReadFile("PLARK.CFG"), cfg);  // a forced end keeps the old settings
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"PLARK.CFG", "PLARK.DAT"}));
}

INSTANTIATE_TEST_SUITE_P(Endings, SetupEndedFromOutside,
                         ::testing::Values(Ending{"HangupAtMenu", false, SIGHUP},
                                           Ending{"HangupAtPackQuestion", true, SIGHUP},
                                           Ending{"TermAtMenu", false, SIGTERM},
                                           Ending{"TermAtPackQuestion", true, SIGTERM},
                                           Ending{"TerminalGoneAtPackQuestion", true, 0}),
                         [](const ::testing::TestParamInfo<Ending>& ending) {
                           return std::string(ending.param.name);
                         });

// Root may write any file: the setup runs as nobody there, so that the mode
// bits hold.
Program AsUnprivileged(const TempDir& dir) {
  Program p = SetupIn(dir);
  if (::geteuid() != 0) return p;
  p.args.insert(p.args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", p.binary});
  p.binary = "/usr/bin/setpriv";
  return p;
}

TEST(SetupReadOnlyData, BoothOperationsSayTheFileCannotBeWrittenAndTheSettingsStay) {
  TempDir dir;
  if (::geteuid() == 0 && ::access("/usr/bin/setpriv", X_OK) != 0)
    GTEST_SKIP() << "no setpriv to drop root";
  const std::string booths = BoothBytes({MakeBooth("Lunch", "What?", "Anna Smith")});
  dir.WriteFile("PLARK.DAT", booths);
  ::chmod(dir.Work().c_str(), 0777);
  ::chmod(dir.Path("PLARK.DAT").c_str(), 0444);
  for (std::string up = dir.Work(); up.size() > 1;) {
    up = up.substr(0, up.find_last_of('/'));
    if (up.rfind("/tmp/", 0) == 0)
      ::chmod(up.c_str(), 0777);
    else
      break;
  }
  DoorProcess setup(AsUnprivileged(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(TurnFilterOn(con));
  con.SendKey(Key::Down);
  con.SendKey(Key::Down);
  ASSERT_TRUE(WaitForBar(con, 3));
  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitForText("Datafile cannot be written", 27, 11));
  con.Send(" ");
  ASSERT_TRUE(WaitForBar(con, 3));  // back at the main menu
  con.SendKey(Key::Esc);
  ASSERT_EQ(setup.WaitForExit(), 0);
  EXPECT_EQ(DecodeConfig(dir.ReadFile("PLARK.CFG")).ProfanityFilter, 1);
  EXPECT_EQ(dir.ReadFile("PLARK.DAT"), booths);
}

// A run-time error is no end the sysop chose: the settings changed before it
// are saved on the way out. Here a file-size limit (SIGXFSZ ignored) fails the
// write-back of the second booth's edit, which ends past 4096 bytes.
TEST(SetupRunTimeError, KeepsTheSettingsChangedBefore) {
  TempDir dir;
  const std::string booths = BoothBytes(
      {MakeBooth("Lunch", "What?", "Anna Smith"), MakeBooth("Pets", "Which?", "Anna Smith")});
  dir.WriteFile("PLARK.DAT", booths);
  Program p = SetupIn(dir);
  p.args = {"-c", "trap '' XFSZ; ulimit -f 8; exec " + p.binary};
  p.binary = "/bin/sh";
  DoorProcess setup(p);
  Side& con = setup.Console();
  ASSERT_TRUE(TurnFilterOn(con));
  ASSERT_TRUE(EnterBoothOperations(con));
  ASSERT_TRUE(con.WaitForText("Pets", 5, 8));
  con.SendKey(Key::Down);
  con.Send("\rA\x19New topic\r");
  ASSERT_TRUE(con.WaitForTextAnywhere("New topic"));
  con.SendKey(Key::Esc);
  EXPECT_EQ(setup.WaitForExit(), 101);
  EXPECT_EQ(dir.ReadFile("PLARK.DAT"), booths);
  EXPECT_EQ(DecodeConfig(dir.ReadFile("PLARK.CFG")).ProfanityFilter, 1);
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"PLARK.CFG", "PLARK.DAT"}));
}

}  // namespace
}  // namespace harness
