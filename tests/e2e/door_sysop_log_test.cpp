// The sysop's text and the sysop's log end to end: under a BBS that runs the
// door on one pseudo-terminal for stdin, stdout and stderr (ENiGMA's
// node-pty), a remote caller sees nothing meant for the sysop, and PLARK.LOG
// (or the file DORVIK_LOG names) holds it.

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "door_e2e.h"

namespace harness {
namespace {

// Stdin, stdout and stderr one pty, which is the caller; no sysop console.
Program NodePty(const Node& node) {
  Program p = node.Door();
  p.console = ConsoleKind::None;
  p.stderrOnTerminal = true;
  return p;
}

// Moves the clock on until the door ends (the configuration dialog waits
// five seconds of it).
int ExitPassingClockWaits(DoorProcess& door) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    door.AdvanceClock(5.1);
    int code = door.WaitForExit(0.25);
    if (code != kStillRunning) return code;
  }
  return door.WaitForExit();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Every line has the date, time, node and caller, and the log ends in a line end.
void ExpectWellFormed(const std::string& log, std::string_view caller) {
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  const std::regex shape(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d node 1 \[)" + std::string(caller) +
                         R"(\] \S.*)");
  for (const std::string& line : Lines(log)) EXPECT_TRUE(std::regex_match(line, shape)) << line;
}

struct StartupError {
  const char* name;
  std::function<void(Node&)> prepare;
  int exitCode;
  std::vector<std::string> logged;  // texts the log must hold
  std::vector<std::string> hidden;  // texts the caller must not see (the logged ones too)
};

class RemoteStartupError : public ::testing::TestWithParam<StartupError> {};

TEST_P(RemoteStartupError, StaysOffTheCallersScreenAndGoesToTheLog) {
  const StartupError& c = GetParam();
  Node node;
  c.prepare(node);
  DoorProcess door(NodePty(node));
  EXPECT_EQ(ExitPassingClockWaits(door), c.exitCode);
  const std::string screen = door.Caller().Raw();
  for (const std::string& text : c.logged) EXPECT_EQ(screen.find(text), std::string::npos) << text;
  for (const std::string& text : c.hidden) EXPECT_EQ(screen.find(text), std::string::npos) << text;
  std::string log = node.dir.ReadFile("PLARK.LOG");
  for (const std::string& text : c.logged)
    EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
  ExpectWellFormed(log, "John Smith");
}

INSTANTIATE_TEST_SUITE_P(
    NodePty, RemoteStartupError,
    ::testing::Values(StartupError{"NoConfiguration",
                                   [](Node& n) { n.writeConfig = false; },
                                   0,
                                   {"Configuration file not found.", "Run PLSETUP.EXE now? (Y/n)",
                                    "Keyboard timeout -- aborting",
                                    "Please run PLSETUP.EXE before running Pollark"},
                                   {"PLSETUP"}},
                      StartupError{"ShortConfiguration",
                                   [](Node& n) {
                                     n.writeConfig = false;
                                     n.dir.WriteFile("PLARK.CFG", std::string(100, '\0'));
                                   },
                                   100,
                                   {"Runtime error 100"},
                                   {"Runtime"}}),
    [](const auto& param) { return std::string(param.param.name); });

// A broken drop file that still says the call is remote.
TEST(SysopLog, ABrokenDoorSysStaysOffTheCallersScreen) {
  Node node;
  node.dir.WriteDoorSys({.secondsLeft = "lots"});
  Program p = NodePty(node);
  p.args.push_back("-!");
  DoorProcess door(p);
  EXPECT_EQ(door.WaitForExit(), 106);
  EXPECT_EQ(door.Caller().Raw().find("Runtime"), std::string::npos);
  EXPECT_NE(node.dir.ReadFile("PLARK.LOG").find("Runtime error 106"), std::string::npos);
}

// A line that will not open: the FOSSIL screen and the host's reason go to
// the log, not to the pty the caller sits at.
TEST(SysopLog, ALineThatWillNotOpenStaysOffTheCallersScreen) {
  Node node;
  Program p = NodePty(node);
  p.env.emplace_back("DORVIK_COM1", "connect:127.0.0.1:1");  // nothing listens there
  DoorProcess door(p);
  EXPECT_EQ(door.WaitForExit(), 0);
  const std::string screen = door.Caller().Raw();
  EXPECT_EQ(screen.find("FOSSIL"), std::string::npos) << Escaped(screen);
  EXPECT_EQ(screen.find("DORVIK_COM1"), std::string::npos) << Escaped(screen);
  std::string log = node.dir.ReadFile("PLARK.LOG");
  EXPECT_NE(log.find("] Dorvik Error: FOSSIL Initialization Failed\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] DORVIK_COM1: cannot connect to 127.0.0.1:1: Connection refused\n"),
            std::string::npos)
      << log;
  ExpectWellFormed(log, "John Smith");
}

// Without a drop file nobody knows whose terminal it is: the screen stays
// where it always was, and the log still has it.
TEST(SysopLog, AnUnknownCallKeepsItsErrorScreen) {
  Node node;
  Program p = NodePty(node);  // writes the node's files
  node.dir.Remove("DORINFO1.DEF");
  DoorProcess door(p);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_TRUE(door.Caller().WaitForTextAnywhere("Dorvik Error: Dropfile not found"));
  std::string log = node.dir.ReadFile("PLARK.LOG");
  EXPECT_NE(log.find("] Dorvik Error: Dropfile not found\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] Cannot find " + node.dir.Work() + "/DORINFO1.DEF!\n"), std::string::npos)
      << log;
  // The screen's rules are not lines of the log.
  EXPECT_EQ(log.find("\xE2\x94\x80"), std::string::npos) << log;
  ExpectWellFormed(log, "");
}

// A stderr that is not the caller's (a pipe to the BBS's own log) still
// gets the text.
TEST(SysopLog, AStderrOfItsOwnStillGetsTheText) {
  Node node;
  node.writeConfig = false;
  Program p = node.Door();
  p.console = ConsoleKind::None;
  DoorProcess door(p);
  EXPECT_EQ(ExitPassingClockWaits(door), 0);
  EXPECT_TRUE(door.Stderr().Screen().Shows("Keyboard timeout -- aborting"));
  EXPECT_EQ(door.Caller().Raw(), "");
  EXPECT_NE(node.dir.ReadFile("PLARK.LOG").find("Keyboard timeout -- aborting"), std::string::npos);
}

TEST(SysopLog, DorvikLogNamesAnotherFileOrOff) {
  {
    Node node;
    node.writeConfig = false;
    Program p = NodePty(node);
    const std::string elsewhere = node.dir.Aux() + "/nodes.log";
    p.env.emplace_back("DORVIK_LOG", elsewhere);
    DoorProcess door(p);
    EXPECT_EQ(ExitPassingClockWaits(door), 0);
    EXPECT_FALSE(node.dir.Exists("PLARK.LOG"));
    TempDir reader;
    reader.CopyIn(elsewhere, "nodes.log");
    EXPECT_NE(reader.ReadFile("nodes.log").find("Configuration file not found."),
              std::string::npos);
  }
  {
    Node node;
    node.writeConfig = false;
    Program p = NodePty(node);
    p.env.emplace_back("DORVIK_LOG", "off");
    DoorProcess door(p);
    EXPECT_EQ(ExitPassingClockWaits(door), 0);
    EXPECT_EQ(node.dir.List(), (std::vector<std::string>{"DORINFO1.DEF"}));
    EXPECT_EQ(door.Caller().Raw(), "");
  }
}

// A log in a directory that is not there: the visit goes on as ever.
TEST(SysopLog, ALogThatCannotBeWrittenStopsNothing) {
  Node node;
  Program p = node.Door();
  p.env.emplace_back("DORVIK_LOG", node.dir.Path("no/such/dir/PLARK.LOG"));
  DoorProcess door(p);
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere(kTitle.text));
  door.HangUpCaller();
  EXPECT_EQ(door.WaitForExit(), 0);
}

// A caller's hang-up is a line of the log, with the caller's name made safe.
TEST(SysopLog, AHangUpIsLoggedWithTheCallersNameMadeSafe) {
  Node node;
  node.dorinfo.userFirstName = "EVIL\x1b[2J";
  node.dorinfo.userLastName = "\x1b]0;owned\aMAN";
  DoorProcess door(node.Door());
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere(kTitle.text));
  door.HangUpCaller();
  EXPECT_EQ(door.WaitForExit(), 0);
  std::string log = node.dir.ReadFile("PLARK.LOG");
  EXPECT_NE(log.find("Carrier lost\n"), std::string::npos) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << Escaped(log);
  EXPECT_EQ(log.find('\a'), std::string::npos) << Escaped(log);
}

}  // namespace
}  // namespace harness
