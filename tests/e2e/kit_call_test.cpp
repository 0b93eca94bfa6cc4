// The kit alone, end to end: kit_probe (a small door on the kit) run with a
// real caller's line and sysop console, both read by terminals.

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/harness/harness.h"

namespace harness {
namespace {

Program Probe(const TempDir& dir, std::vector<std::string> args) {
  Program p = Program::Plark(std::move(args));
  p.binary = std::string(POLLARK_BIN_DIR) + "/kit_probe";
  p.cwd = dir.Work();
  return p;
}

Program RemoteProbe(const TempDir& dir, LineKind line = LineKind::Stdio,
                    ConsoleKind console = ConsoleKind::Device) {
  Program p = Probe(dir, {"-P" + dir.Work() + "/"});
  p.line = line;
  p.console = console;
  return p;
}

TEST(KitCall, TheConsoleMirrorsTheCallerAndShowsTheStatusBar) {
  TempDir dir;
  dir.WriteDorinfo({});
  DoorProcess door(RemoteProbe(dir));
  ASSERT_TRUE(door.Caller().WaitForText("Command: ", 1, 22));
  ASSERT_TRUE(door.Console().WaitForText("Command: ", 1, 22));
  ASSERT_TRUE(door.Console().WaitForText("[DOS] BPS :", 59, 25));
  ASSERT_TRUE(door.Console().WaitUntil(
      [&](const VTerminal& c) {
        return static_cast<bool>(SameCells(door.Caller().Screen(), c, 1, 23));
      },
      "the console as the caller"));
  EXPECT_TRUE(SameCells(door.Caller().Screen(), door.Console().Screen(), 1, 23));
  EXPECT_EQ(door.Caller().Screen().Fg(30 + 14 * 3, 6), 14);

  VTerminal& console = door.Console().Screen();
  EXPECT_TRUE(console.ShowsAt("John Smith", 1, 24));
  EXPECT_TRUE(console.ShowsAt("[F3=Help] Time: ", 55, 24));
  std::string time = console.Text(71, 24, 8);
  EXPECT_TRUE(time == "01:00:00" || time.substr(0, 6) == "00:59:") << time;
  EXPECT_TRUE(console.ShowsAt("Kit Probe (Node 1)", 1, 25));
  EXPECT_TRUE(console.ShowsAt("   38400", 71, 25));
  EXPECT_TRUE(console.ColoursAre(1, 24, 79, 15, 1));
  EXPECT_TRUE(console.ColoursAre(1, 25, 79, 15, 1));
  // The bar is the sysop's alone.
  EXPECT_EQ(door.Caller().Raw().find("F3=Help"), std::string::npos);
  EXPECT_FALSE(door.Caller().Screen().Find("[DOS]").has_value());
}

TEST(KitCall, SysopFunctionKeysSwitchTheStatusPages) {
  TempDir dir;
  dir.WriteDorinfo({});
  DoorProcess door(RemoteProbe(dir));
  ASSERT_TRUE(door.Console().WaitForText("John Smith", 1, 24));
  door.Console().SendKey(Key::F2);
  ASSERT_TRUE(door.Console().WaitForText("Location: Springfield, Usa", 1, 24));
  EXPECT_TRUE(door.Console().WaitForText("Security: 100", 1, 25));
  EXPECT_TRUE(door.Console().WaitForText("Port:        1", 65, 25));
  door.Console().SendKey(Key::F3);
  ASSERT_TRUE(door.Console().WaitForText(" F1 Info Bar    F2 Info Bar 2", 1, 24));
  door.Console().SendKey(Key::F1);
  ASSERT_TRUE(door.Console().WaitForText("John Smith", 1, 24));
  // Nothing of it reached the caller, and the probe saw no key.
  EXPECT_EQ(door.Caller().Raw().find("Key "), std::string::npos);
}

TEST(KitCall, CallerBytesThatSpellFunctionKeysAreJustBytes) {
  TempDir dir;
  dir.WriteDorinfo({});
  DoorProcess door(RemoteProbe(dir));
  ASSERT_TRUE(door.Caller().WaitForText("Command: ", 1, 22));
  ASSERT_TRUE(door.Console().WaitForText("John Smith", 1, 24));
  size_t since = door.Caller().RawSize();
  door.Caller().Send("\x1bOQ\x1b[12~\x1b[21~");  // F2, F2 (vt220), F10
  ASSERT_TRUE(door.Caller().WaitForRaw("Key 126 remote", since));
  EXPECT_NE(door.Caller().Raw().find("Key 27 remote\r\nKey 79 remote\r\nKey 81 remote"),
            std::string::npos);
  // A sysop key acts at once; by the time the last byte is echoed the
  // status bar would show its page.
  ASSERT_TRUE(door.Console().WaitForTextAnywhere("Key 126 remote"));
  EXPECT_TRUE(door.Console().Screen().ShowsAt("John Smith", 1, 24));  // still page 1
}

TEST(KitCall, TheCallerHangingUpEndsTheDoorWithinThreeAndAHalfSeconds) {
  TempDir dir;
  dir.WriteDorinfo({});
  DoorProcess door(RemoteProbe(dir));
  ASSERT_TRUE(door.Caller().WaitForText("Command: ", 1, 22));
  auto start = std::chrono::steady_clock::now();
  door.HangUpCaller();
  EXPECT_EQ(door.WaitForExit(3.5), 0);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(took, 1.9);  // the two-second pause with the sysop's message
  EXPECT_TRUE(door.Console().Screen().ShowsAt(" \xE2\x96\xA0 Carrier lost, exiting!", 1, 24));
  EXPECT_TRUE(door.Console().Screen().ShowsAt(" \xE2\x96\xA0 Exiting...", 1, 25));
}

TEST(KitCall, NoMinutesLeftEndsAtOnce) {
  TempDir dir;
  dir.WriteDorinfo({.minutesLeft = "0"});
  DoorProcess door(RemoteProbe(dir));
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere("\xE2\x96\xA0 Time limit exceeded, exiting!"));
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(KitCall, TheTimeLimitEndsTheCallOnTheTestClock) {
  TempDir dir;
  dir.WriteDorinfo({.minutesLeft = "2"});
  DoorProcess door(RemoteProbe(dir));
  ASSERT_TRUE(door.Console().WaitForText("[F3=Help] Time: 00:01:5", 55, 24));
  door.AdvanceClock(60);
  ASSERT_TRUE(door.Console().WaitForText("[F3=Help] Time: 00:00:5", 55, 24));
  door.AdvanceClock(60);
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere("Time limit exceeded, exiting!"));
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(KitCall, InactivityWarnsThenDisconnects) {
  TempDir dir;
  dir.WriteDorinfo({});
  DoorProcess door(RemoteProbe(dir));
  ASSERT_TRUE(door.Caller().WaitForText("Command: ", 1, 22));
  door.AdvanceClock(119);
  ASSERT_TRUE(door.Caller().WaitForQuiet(0.3));
  EXPECT_EQ(door.Caller().Raw().find("inactivity"), std::string::npos);
  door.AdvanceClock(1.2);
  ASSERT_TRUE(door.Caller().WaitForText("20 Seconds to inactivity timeout!", 1, 22));
  EXPECT_EQ(door.Caller().Screen().Fg(1, 22), 12);  // bright red
  EXPECT_EQ(door.Caller().Screen().Bells(), 1);
  door.AdvanceClock(20);
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere("User inactive, disconnecting..."));
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_TRUE(door.Caller().Closed());  // DTR down: the caller's side closed
}

TEST(KitCall, AKeyBeforeTheHangUpKeepsTheCallerOn) {
  TempDir dir;
  dir.WriteDorinfo({});
  DoorProcess door(RemoteProbe(dir));
  ASSERT_TRUE(door.Caller().WaitForText("Command: ", 1, 22));
  door.AdvanceClock(130);
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere("20 Seconds to inactivity timeout!"));
  door.Caller().Send("x");
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere("Key 120 remote"));
  door.AdvanceClock(100);  // a fresh 120 s: no warning yet
  ASSERT_TRUE(door.Caller().WaitForQuiet(0.3));
  EXPECT_EQ(door.Caller().Raw().find("disconnecting"), std::string::npos);
  EXPECT_FALSE(door.Exited());
}

// The same short visit over every kind of line, ended by the caller
// hanging up at a prompt.
struct LineCase {
  LineKind kind;
  const char* name;
};

class KitLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(KitLines, AVisitThenAHangUpAtThePrompt) {
  TempDir dir;
  dir.WriteDorinfo({});
  DoorProcess door(RemoteProbe(dir, GetParam().kind, ConsoleKind::Device));
  Side& caller = door.Caller();
  if (GetParam().kind == LineKind::Telnet) {
    caller.SendTelnet(telnet::kWill, telnet::kTerminalType);
    caller.SendTelnet(telnet::kDo, telnet::kEcho);
  }
  ASSERT_TRUE(caller.WaitForText("Command: ", 1, 22));
  caller.Send("l");
  ASSERT_TRUE(caller.WaitForTextAnywhere("Text: "));
  caller.Send("hi\xFF!\r");  // 0xFF is no key for the editor, CR ends it
  ASSERT_TRUE(caller.WaitForTextAnywhere("Got [hi!]"));
  ASSERT_TRUE(door.Console().WaitForTextAnywhere("Got [hi!]"));
  size_t since = caller.RawSize();
  caller.Send("l");
  ASSERT_TRUE(caller.WaitForRaw("\x1b[30D", since));
  door.HangUpCaller();
  ASSERT_TRUE(door.Console().WaitForTextAnywhere("Carrier lost, exiting!", 3.5));
  door.AdvanceClock(2);  // the sysop's two seconds, on the test clock
  EXPECT_EQ(door.WaitForExit(1.5), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, KitLines,
                         ::testing::Values(LineCase{LineKind::Stdio, "Stdio"},
                                           LineCase{LineKind::Socket, "Socket"},
                                           LineCase{LineKind::Telnet, "Telnet"},
                                           LineCase{LineKind::SerialPty, "SerialPty"}),
                         [](const ::testing::TestParamInfo<LineCase>& param) {
                           return std::string(param.param.name);
                         });

// A caller who sends keys and reads nothing: the probe's answers fill the
// small socket buffer and the door waits to write. That wait keeps the key
// wait's deadlines on the test clock and ends the call as they do.
struct StallCase {
  const char* name;
  const char* minutesLeft;
  double step;              // the move of the clock that ends the call
  const char* consoleText;  // what the sysop sees as the call ends
  int row;                  // 0: anywhere
};

class KitStalledCaller : public ::testing::TestWithParam<StallCase> {};

TEST_P(KitStalledCaller, IsFreedOnTheTestClock) {
  const StallCase c = GetParam();
  constexpr int kKeys = 3000;  // 48 KB of answers against a few KB of buffer
  TempDir dir;
  dir.WriteDorinfo({.minutesLeft = c.minutesLeft});
  Program p = RemoteProbe(dir, LineKind::Socket, ConsoleKind::Device);
  p.lineBuffer = 4096;
  DoorProcess door(p);
  Side& caller = door.Caller();
  ASSERT_TRUE(caller.WaitForText("Command: ", 1, 22));
  ASSERT_TRUE(door.Console().WaitForText("John Smith", 1, 24));
  caller.StopReading();
  caller.Send(std::string(kKeys, 'x'));
  // Once it has answered (it took the keys), and with keys still to answer,
  // the door sleeps only to wait for the line to take its answers; that
  // sleep is a poll(). Each status refresh while it waits wakes this check.
  ASSERT_TRUE(door.WaitFor(
      [&] { return caller.Unread() > 0 && door.KernelWait().find("poll") != std::string::npos; },
      "the door waiting in poll() to write"));

  auto ended = [&](double timeout) {
    return c.row == 0 ? door.Console().WaitForTextAnywhere(c.consoleText, timeout)
                      : door.Console().WaitForText(c.consoleText, 1, c.row, timeout);
  };
  door.AdvanceClock(c.step);
  ASSERT_TRUE(ended(kTimeout));
  door.AdvanceClock(2);  // the carrier-lost pause, should it be that ending
  EXPECT_EQ(door.WaitForExit(), 0);

  // The door ended while answers were still owed: it was waiting to write.
  std::string raw = caller.Raw();
  size_t answers = 0;
  for (size_t at = raw.find("Key 120 remote"); at != std::string::npos;
       at = raw.find("Key 120 remote", at + 1))
    ++answers;
  EXPECT_LT(answers, static_cast<size_t>(kKeys));
  EXPECT_EQ(raw.find("User inactive"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Deadlines, KitStalledCaller,
    ::testing::Values(StallCase{"TimeLimit", "3", 200, "Time limit exceeded, exiting!", 0},
                      StallCase{"Inactivity", "60", 121, " \xE2\x96\xA0 Carrier lost, exiting!",
                                24}),
    [](const ::testing::TestParamInfo<StallCase>& param) { return std::string(param.param.name); });

TEST(KitCall, ALocalCallRunsOnTheSysopsTerminal) {
  TempDir dir;
  dir.WriteDorinfo({.port = "COM0"});
  Program p = Probe(dir, {"-P" + dir.Work() + "/"});
  p.line = LineKind::None;
  p.console = ConsoleKind::Stdio;
  DoorProcess door(p);
  ASSERT_TRUE(door.Console().WaitForText("Command: ", 1, 22));
  ASSERT_TRUE(door.Console().WaitForText("[DOS] BPS :", 59, 25));
  door.Console().Send("x");
  ASSERT_TRUE(door.Console().WaitForTextAnywhere("Key 120 local"));
  door.Console().SendKey(Key::Up);  // the probe asked for cursor keys as ANSI
  ASSERT_TRUE(door.Console().WaitForTextAnywhere("Key 65 local"));
  door.Console().Send("q");
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_TRUE(door.Console().Screen().Shows("Bye"));  // the last screen stays
}

// Text for the sysop alone never goes down the caller's line.
TEST(KitConsoleOnly, TheUsageScreenGoesToTheConsole) {
  TempDir dir;
  Program p = Probe(dir, {});
  p.console = ConsoleKind::Device;
  DoorProcess door(p);
  EXPECT_EQ(door.WaitForExit(), 0);
  VTerminal& console = door.Console().Screen();
  EXPECT_TRUE(console.ShowsAt(" Dorvik Error: No parameters specified!", 1, 1));
  EXPECT_EQ(console.Fg(2, 1), 9);
  EXPECT_EQ(console.Fg(1, 2), 1);
  EXPECT_TRUE(console.ShowsAt("  -!        Force DOOR.SYS usage", 1, 8));
  EXPECT_EQ(console.Fg(3, 8), 15);
  EXPECT_EQ(door.Caller().Raw(), "");
}

TEST(KitConsoleOnly, WithoutAConsoleErrorScreensGoToStderr) {
  TempDir dir;
  Program p = Probe(dir, {"-P" + dir.Work() + "/", "-!"});
  DoorProcess door(p);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_TRUE(door.Stderr().WaitForTextAnywhere(" Dorvik Error: Dropfile not found"));
  EXPECT_TRUE(door.Stderr().WaitForTextAnywhere("DOOR.SYS!"));
  EXPECT_EQ(door.Caller().Raw(), "");
}

TEST(KitConsoleOnly, AFossilFailureIsShownOnlyToTheSysop) {
  TempDir dir;
  dir.WriteDorinfo({});
  Program p = RemoteProbe(dir);
  p.env.push_back({"DORVIK_COM1", dir.Work() + "/no-such-device"});
  DoorProcess door(p);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_TRUE(door.Console().WaitForTextAnywhere(" Dorvik Error: FOSSIL Initialization Failed"));
  EXPECT_EQ(door.Caller().Raw(), "");
}

TEST(KitConsoleOnly, ABrokenDropFileIsARunTimeErrorOnTheConsole) {
  TempDir dir;
  dir.WriteDorinfo({.security = "lots"});
  DoorProcess door(RemoteProbe(dir));
  EXPECT_NE(door.WaitForExit(), 0);
  EXPECT_TRUE(door.Console().WaitForTextAnywhere("DORINFO1.DEF"));
  EXPECT_EQ(door.Caller().Raw(), "");
}

// Performance: an idle key wait, the echo of a keystroke, a full screen.
TEST(KitPerformance, IdleKeyWaitUsesNoProcessor) {
  TempDir dir;
  dir.WriteDorinfo({});
  DoorProcess door(RemoteProbe(dir));
  ASSERT_TRUE(door.Caller().WaitForText("Command: ", 1, 22));
  double before = door.CpuSeconds();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  double used = door.CpuSeconds() - before;
  std::printf("idle CPU over 3 s: %.4f s (%.3f %%)\n", used, used / 3 * 100);
  EXPECT_LT(used, 0.005 * 3);
}

TEST(KitPerformance, AKeystrokeIsEchoedQuickly) {
  TempDir dir;
  dir.WriteDorinfo({});
  DoorProcess door(RemoteProbe(dir));
  Side& caller = door.Caller();
  ASSERT_TRUE(caller.WaitForText("Command: ", 1, 22));
  caller.Send("l");
  ASSERT_TRUE(caller.WaitForTextAnywhere("Text: "));
  ASSERT_TRUE(caller.WaitForQuiet(0.1));
  std::vector<double> ms;
  for (int i = 0; i < 25; ++i) {
    size_t size = caller.RawSize();
    auto start = std::chrono::steady_clock::now();
    caller.Send("a");
    ASSERT_TRUE(caller.WaitForRawSize(size + 1));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("keystroke echo median %.3f ms, worst %.3f ms\n", ms[ms.size() / 2], ms.back());
  EXPECT_LT(ms[ms.size() / 2], 2.0);
}

TEST(KitPerformance, AFullScreenTakesAHandfulOfWrites) {
  TempDir dir;
  dir.WriteDorinfo({});
  DoorProcess door(RemoteProbe(dir, LineKind::Stdio, ConsoleKind::None));
  Side& caller = door.Caller();
  ASSERT_TRUE(caller.WaitForText("Command: ", 1, 22));
  ASSERT_TRUE(caller.WaitForQuiet(0.2));
  long before = door.WriteCalls();
  if (before < 0) GTEST_SKIP() << "write calls cannot be counted here";
  caller.Send("f");
  ASSERT_TRUE(caller.WaitForText(std::string(79, 'W'), 1, 23));
  ASSERT_TRUE(caller.WaitForQuiet(0.2));
  long writes = door.WriteCalls() - before;
  std::printf("full 80 x 23 screen: %ld write calls for %zu bytes\n", writes, caller.RawSize());
  // Strings queue on the line and leave together when the door next waits.
  EXPECT_LE(writes, 3);
}

}  // namespace
}  // namespace harness
