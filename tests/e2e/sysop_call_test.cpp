// The sysop's function keys end to end: kit_probe (a door on the kit) in a
// remote call, the sysop's console on its own pty, both sides read by
// terminals.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "sysop_wav.h"
#include "tests/harness/harness.h"

namespace harness {
namespace {

Program Probe(const TempDir& dir, LineKind line = LineKind::Stdio) {
  Program p = Program::Plark(dir, {dir.DropPathArg()});
  p.binary = std::string(POLLARK_BIN_DIR) + "/kit_probe";
  p.line = line;
  p.console = ConsoleKind::Device;
  return p;
}

// A probe in a remote call, waiting at its prompt with the status bar drawn.
struct Call {
  explicit Call(const Program& program) : door(program) {
    EXPECT_TRUE(door.Caller().WaitForText("Command: ", 1, 22));
    EXPECT_TRUE(door.Console().WaitForText("John Smith", 1, 24));
    EXPECT_TRUE(door.Caller().WaitForQuiet(0.1));
  }
  Side& Caller() { return door.Caller(); }
  Side& Console() { return door.Console(); }
  VTerminal& ConsoleScreen() { return door.Console().Screen(); }
  // The caller types a key and the probe answers it: the door is in its key wait.
  ::testing::AssertionResult GoesOn() {
    size_t since = Caller().RawSize();
    Caller().Send("x");
    return Caller().WaitForRaw("Key 120 remote", since);
  }
  DoorProcess door;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const std::string kBar = "\xE2\x94\x82";  // CP437 B3 as the console shows it

// ---------------------------------------------------------------- F4

TEST(SysopForcedExit, YesShowsTheClosingRowsAndEndsWithTheLineUp) {
  TempDir dir;
  dir.WriteDorinfo({});
  Call call(Probe(dir, LineKind::Socket));
  call.Console().SendKey(Key::F4);
  ASSERT_TRUE(call.Console().WaitForRow(24, "User will be returned to BBS."));
  ASSERT_TRUE(call.Console().WaitForRow(25, "Please press Y to confirm [10]"));
  call.Console().Send("y");
  ASSERT_TRUE(call.Console().WaitForRow(24, "Program terminated by SysOp!"));
  ASSERT_TRUE(call.Console().WaitForRow(25, "Returning to BBS..."));
  // They show for 1.5 s (on the door's clock), the caller's line still up.
  call.door.AdvanceClock(1.0);
  ASSERT_TRUE(call.Console().WaitForQuiet(0.2));
  EXPECT_FALSE(call.door.Exited());
  EXPECT_FALSE(call.Caller().Closed());
  call.door.AdvanceClock(0.6);
  EXPECT_EQ(call.door.WaitForExit(1.0), 0);
  EXPECT_EQ(call.Caller().Raw().find("SysOp"), std::string::npos);
}

TEST(SysopForcedExit, NoKeyCountsDownOnceASecondThenTheDoorGoesOn) {
  TempDir dir;
  dir.WriteDorinfo({});
  Call call(Probe(dir));
  call.Console().SendKey(Key::F4);
  ASSERT_TRUE(call.Console().WaitForRow(25, "Please press Y to confirm [10]"));
  size_t since = call.Caller().RawSize();
  call.Caller().Send("x");  // waits on the line until the prompt is over
  for (int left = 9; left >= 0; --left) {
    call.door.AdvanceClock(1.05);
    ASSERT_TRUE(
        call.Console().WaitForRow(25, "Please press Y to confirm [" + std::to_string(left) + "]"));
    ASSERT_EQ(call.Caller().RawSize(), since) << "the caller's key is not read meanwhile";
  }
  call.door.AdvanceClock(1.05);
  ASSERT_TRUE(call.Caller().WaitForRaw("Key 120 remote", since));
  ASSERT_TRUE(call.Console().WaitForText("John Smith", 1, 24));
  EXPECT_FALSE(call.door.Exited());
}

TEST(SysopForcedExit, NoCancelsAtOnce) {
  TempDir dir;
  dir.WriteDorinfo({});
  Call call(Probe(dir));
  call.Console().SendKey(Key::F4);
  ASSERT_TRUE(call.Console().WaitForRow(25, "Please press Y to confirm [10]"));
  call.Console().Send("N");
  auto answered = std::chrono::steady_clock::now();
  ASSERT_TRUE(call.GoesOn());
  EXPECT_LT(SecondsSince(answered), 0.5);
  call.door.AdvanceClock(1.1);  // the next refresh puts the page back
  ASSERT_TRUE(call.Console().WaitForText("John Smith", 1, 24));
  EXPECT_FALSE(call.door.Exited());
}

// ---------------------------------------------------------------- F6

TEST(SysopDisconnect, YesOnASocketClosesTheConnectionAndEnds) {
  TempDir dir;
  dir.WriteDorinfo({});
  Call call(Probe(dir, LineKind::Socket));
  call.Console().SendKey(Key::F6);
  ASSERT_TRUE(call.Console().WaitForRow(24, "User will be terminated."));
  size_t since = call.Caller().RawSize();
  call.Console().Send("Y");
  ASSERT_TRUE(call.Caller().WaitForClose());
  EXPECT_EQ(call.door.WaitForExit(), 0);
  EXPECT_EQ(call.Caller().RawSize(), since) << "no message is written";
}

TEST(SysopDisconnect, YesInALocalCallOnlyEnds) {
  TempDir dir;
  dir.WriteDorinfo({.port = "COM0"});
  Program p = Probe(dir, LineKind::None);
  p.console = ConsoleKind::Stdio;
  DoorProcess door(p);
  ASSERT_TRUE(door.Console().WaitForText("Command: ", 1, 22));
  ASSERT_TRUE(door.Console().WaitForText("John Smith", 1, 24));
  door.Console().SendKey(Key::F6);
  ASSERT_TRUE(door.Console().WaitForRow(24, "User will be terminated."));
  auto start = std::chrono::steady_clock::now();
  door.Console().Send("Y");
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_LT(SecondsSince(start), 1.0) << "no hang-up pauses";
}

// ------------------------------------------------------------ F5, F7

TEST(SysopBeep, TheSysopHearsItAndTheCallerGetsNothing) {
  TempDir dir;
  dir.WriteDorinfo({});
  Program p = Probe(dir);
  p.speaker = dir.Aux() + "/beep.wav";
  Call call(p);
  size_t since = call.Caller().RawSize();
  size_t consoleSince = call.Console().RawSize();
  call.Console().SendKey(Key::F5);
  ASSERT_TRUE(call.Console().WaitForRaw("Beep!", consoleSince));
  ASSERT_TRUE(call.GoesOn());
  EXPECT_EQ(call.Caller().Raw().substr(since), "Key 120 remote\r\n");
  EXPECT_EQ(call.Caller().Screen().Bells(), 0);

  sysope2e::Wav wav;
  ASSERT_TRUE(sysope2e::ReadWav(dir.Aux() + "/beep.wav", wav));
  // 500, 1000 and 500 Hz for 20 ms each, one straight after the other.
  ASSERT_EQ(wav.samples.size(), static_cast<size_t>(wav.sampleRate * 60 / 1000));
  size_t third = wav.samples.size() / 3;
  EXPECT_NEAR(sysope2e::SquareHz(wav.samples, 0, third, wav.sampleRate), 500, 30);
  EXPECT_NEAR(sysope2e::SquareHz(wav.samples, third, 2 * third, wav.sampleRate), 1000, 60);
  EXPECT_NEAR(sysope2e::SquareHz(wav.samples, 2 * third, 3 * third, wav.sampleRate), 500, 30);
}

TEST(SysopLineNoise, AtMost63BytesAndNeverABell) {
  TempDir dir;
  dir.WriteDorinfo({});
  Call call(Probe(dir, LineKind::Socket));
  std::vector<size_t> sizes;
  for (int i = 0; i < 8; ++i) {
    size_t since = call.Caller().RawSize();
    size_t consoleSince = call.Console().RawSize();
    // A status page key after F7 marks the end of the noise on the console
    // and sends the caller nothing; the caller's key then comes after both.
    // The pages alternate so that each one changes what the console shows.
    bool pageTwo = i % 2 == 0;
    call.Console().SendKey(Key::F7);
    call.Console().SendKey(pageTwo ? Key::F2 : Key::F3);
    ASSERT_TRUE(call.Console().WaitForRaw(pageTwo ? "Location:" : "F1 Info Bar", consoleSince));
    call.Caller().Send("x");
    ASSERT_TRUE(call.Caller().WaitForRaw("Key 120 remote\r\n", since));
    std::string got = call.Caller().Raw().substr(since);
    std::string noise = got.substr(0, got.rfind("Key 120 remote\r\n"));
    sizes.push_back(noise.size());
    EXPECT_LE(noise.size(), 63u);
    EXPECT_EQ(noise.find('\a'), std::string::npos) << Escaped(noise);
  }
  EXPECT_EQ(call.Caller().Screen().Bells(), 0);
  EXPECT_NE(*std::min_element(sizes.begin(), sizes.end()),
            *std::max_element(sizes.begin(), sizes.end()))
      << "a fresh count each time";
}

// ---------------------------------------------------------------- F9

std::string TaskerRow(const std::string& row) {
  std::string text = row;
  size_t at = text.find("\xB3");
  return text.replace(at, 1, kBar);
}

TEST(SysopTasker, ZAndXMoveTheBracketsAndF2LeavesToPageTwo) {
  TempDir dir;
  dir.WriteDorinfo({});
  Call call(Probe(dir));
  call.Console().SendKey(Key::F9);
  ASSERT_TRUE(call.Console().WaitForRow(
      24,
      TaskerRow("Tasker: [None] DESQview  DoubleDOS  Windows  OS/2  NetWare  \xB3 Z/X to change")));
  ASSERT_TRUE(call.Console().WaitForRow(
      25,
      "Slices: Released every 100/100 seconds       [USER ON HOLD] " + kBar + " +/- to change"));
  VTerminal& screen = call.ConsoleScreen();
  for (int col = 47; col <= 58; ++col) {
    EXPECT_TRUE(screen.Blink(col, 25)) << col;
    EXPECT_EQ(screen.Fg(col, 25), 10) << col;
    EXPECT_EQ(screen.Bg(col, 25), 1) << col;
  }
  EXPECT_FALSE(screen.Blink(46, 25));

  // The caller is on hold: a key waits on the line.
  size_t since = call.Caller().RawSize();
  call.Caller().Send("x");
  call.Console().Send("X");
  ASSERT_TRUE(call.Console().WaitForText("[DESQview]", 15, 24));
  call.Console().Send("x");
  ASSERT_TRUE(call.Console().WaitForText("[DoubleDOS]", 25, 24));
  call.Console().Send("XZ");
  ASSERT_TRUE(call.Console().WaitForText("[DoubleDOS]", 25, 24));
  call.Console().Send("-");
  ASSERT_TRUE(call.Console().WaitForText("095/100", 24, 25));
  call.door.AdvanceClock(30);  // no refresh, no time check while on hold
  ASSERT_TRUE(call.Console().WaitForQuiet(0.3));
  EXPECT_TRUE(screen.ShowsAt("[DoubleDOS]", 25, 24));
  EXPECT_EQ(call.Caller().RawSize(), since);

  call.Console().SendKey(Key::F2);
  ASSERT_TRUE(call.Console().WaitForText("Location: Springfield, Usa", 1, 24));
  ASSERT_TRUE(call.Caller().WaitForRaw("Key 120 remote", since));
  // Page 1 still names the host found at start-up.
  call.Console().SendKey(Key::F1);
  ASSERT_TRUE(call.Console().WaitForText("[DOS] BPS :", 59, 25));
}

TEST(SysopTasker, TheIntervalStopsAtItsLimits) {
  struct Case {
    const char* figure;  // -S
    const char* before;
    const char* keys;
    const char* shown;
  } const cases[] = {{"990", "990", "+++", "999"}, {"10", "010", "---", "005"}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.WriteDorinfo({});
    Program p = Probe(dir);
    p.args.push_back(std::string("-S") + c.figure);
    Call call(p);
    call.Console().SendKey(Key::F9);
    ASSERT_TRUE(call.Console().WaitForText(c.before, 24, 25));
    call.Console().Send(c.keys);
    ASSERT_TRUE(call.Console().WaitForText(std::string(c.shown) + "/100 seconds", 24, 25));
    ASSERT_TRUE(call.Console().WaitForQuiet(0.2));
    EXPECT_TRUE(call.ConsoleScreen().ShowsAt(std::string(c.shown) + "/100 seconds", 24, 25));
    call.Console().Send("\r");
    call.door.AdvanceClock(1.1);
    ASSERT_TRUE(call.Console().WaitForText("John Smith", 1, 24));
    ASSERT_TRUE(call.GoesOn());
  }
}

TEST(SysopTasker, AForcedHostIsNamedOnTheStatusBar) {
  TempDir dir;
  dir.WriteDorinfo({});
  Program p = Probe(dir);
  p.args.push_back("-@w");
  Call call(p);
  EXPECT_TRUE(call.Console().WaitForText("[Windows] BPS :", 55, 25));
  call.Console().SendKey(Key::F9);
  ASSERT_TRUE(call.Console().WaitForText("[Windows]", 36, 24));
}

TEST(SysopTasker, ASysopTerminalThatHangsUpLetsTheCallerGoOn) {
  TempDir dir;
  dir.WriteDorinfo({});
  Call call(Probe(dir));
  call.Console().SendKey(Key::F9);
  ASSERT_TRUE(call.Console().WaitForText("[USER ON HOLD]", 46, 25));
  call.door.CloseConsole();
  ASSERT_TRUE(call.GoesOn());
  call.Caller().Send("q");
  EXPECT_EQ(call.door.WaitForExit(), 0);
}

// ---------------------------------------------------------------- F10

// The row the text starts on, searched from the bottom.
int RowOf(const VTerminal& screen, const std::string& text) {
  for (int row = screen.Rows(); row >= 1; --row)
    if (screen.RowTrimmed(row).rfind(text, 0) == 0) return row;
  return -1;
}

TEST(SysopChatCall, WrapsOnBothScreensAndOnlyTheSysopsEscEndsIt) {
  TempDir dir;
  dir.WriteDorinfo({});
  Call call(Probe(dir));
  call.Console().SendKey(Key::F10);
  ASSERT_TRUE(call.Caller().WaitForTextAnywhere("SysOp breaking in for chat..."));

  // 79 characters with a space after the 70th: the last 8 go to the next line.
  std::string head(70, 'a');
  std::string word = "bcdefghi";
  call.Caller().Send(head + " " + word);
  auto wrapped = [&](const VTerminal& t) {
    int row = RowOf(t, word);
    return row > 1 && t.RowTrimmed(row - 1) == head;
  };
  ASSERT_TRUE(call.Caller().WaitUntil(wrapped, "the word moved to the next line"));
  ASSERT_TRUE(call.Console().WaitUntil(wrapped, "the word moved to the next line on the console"));
  for (VTerminal* t : {&call.Caller().Screen(), &call.ConsoleScreen()})
    EXPECT_EQ(t->Fg(1, RowOf(*t, word)), 9) << "chat text is bright blue";

  call.Caller().Send(
      "\x1b"
      "z");  // the caller's Esc is ignored
  ASSERT_TRUE(call.Caller().WaitForTextAnywhere(word + "z"));
  call.Console().Send("!");
  ASSERT_TRUE(call.Caller().WaitForTextAnywhere(word + "z!"));
  ASSERT_TRUE(call.Console().WaitForTextAnywhere(word + "z!"));
  EXPECT_FALSE(call.Caller().Screen().Find("SysOp chat mode ended").has_value());

  call.Console().SendKey(Key::Esc);
  ASSERT_TRUE(call.Caller().WaitForTextAnywhere("SysOp chat mode ended..."));
  ASSERT_TRUE(call.GoesOn());
}

// A COMSPEC for the test: a shell script beside the door's directory.
std::string WriteShell(const TempDir& dir, const std::string& body) {
  std::string path = dir.Aux() + "/shell.sh";
  std::ofstream(path) << "#!/bin/sh\n" << body;
  chmod(path.c_str(), 0755);
  return path;
}

TEST(SysopChatCall, F8InsideTheChatComesBackToIt) {
  TempDir dir;
  dir.WriteDorinfo({});
  Program p = Probe(dir);
  p.env.push_back({"COMSPEC", WriteShell(dir, "echo IN THE SHELL\n")});
  Call call(p);
  call.Console().SendKey(Key::F10);
  ASSERT_TRUE(call.Caller().WaitForTextAnywhere("SysOp breaking in for chat..."));
  call.Caller().Send("ab");
  ASSERT_TRUE(call.Console().WaitForTextAnywhere("ab"));
  call.Console().SendKey(Key::F8);
  ASSERT_TRUE(call.Caller().WaitForTextAnywhere("SysOp has returned..."));
  ASSERT_TRUE(call.Console().WaitForRaw("IN THE SHELL"));
  // Still in the chat: the sysop's letters are chat text, not keys for the probe.
  call.Console().Send("cd");
  ASSERT_TRUE(call.Caller().WaitForTextAnywhere("cd"));
  call.Console().SendKey(Key::Esc);
  ASSERT_TRUE(call.Caller().WaitForTextAnywhere("SysOp chat mode ended..."));
  EXPECT_EQ(call.Caller().Raw().find("Key 99"), std::string::npos);
  EXPECT_EQ(call.Caller().Raw().find("IN THE SHELL"), std::string::npos);
}

// ---------------------------------------------------------------- F8

// A row's cells as glyph and PC attribute, for comparing a screen with itself later.
std::vector<std::pair<std::string, int>> RowCells(const VTerminal& t, int row) {
  std::vector<std::pair<std::string, int>> cells;
  for (int col = 1; col <= t.Columns(); ++col)
    cells.push_back({t.At(col, row).text, t.At(col, row).attribute});
  return cells;
}

TEST(SysopShellCall, RunsOnTheConsoleAndPutsItsScreenBack) {
  TempDir dir;
  dir.WriteDorinfo({});
  Program p = Probe(dir);
  p.env.push_back(
      {"COMSPEC",
       WriteShell(dir, "echo HELLO FROM THE SHELL\nread answer\necho LEAVING $answer\n")});
  Call call(p);
  // The whole screen is there: the status bar's second row and the caller's rows.
  ASSERT_TRUE(call.Console().WaitForText("[DOS] BPS :", 59, 25));
  ASSERT_TRUE(call.Console().WaitUntil(
      [&](const VTerminal& c) {
        return static_cast<bool>(SameCells(call.Caller().Screen(), c, 1, 23));
      },
      "the console as the caller"));
  VTerminal& console = call.ConsoleScreen();
  std::vector<std::vector<std::pair<std::string, int>>> before;
  for (int row = 1; row <= 25; ++row) before.push_back(RowCells(console, row));

  call.Console().SendKey(Key::F8);
  ASSERT_TRUE(call.Caller().WaitForTextAnywhere("SysOp dropping to DOS, please wait.."));
  EXPECT_EQ(call.Caller().Screen().Fg(10, 22), 15) << "in bright white";
  // The shell has the console's terminal: its output shows there.
  ASSERT_TRUE(call.Console().WaitForTextAnywhere("HELLO FROM THE SHELL"));
  call.Console().Send("bye\r");
  ASSERT_TRUE(call.Console().WaitForRaw("LEAVING bye"));
  ASSERT_TRUE(call.Caller().WaitForTextAnywhere("SysOp has returned..."));
  ASSERT_TRUE(call.Console().WaitForText("SysOp has returned...", 1, 22));
  // The status bar is drawn again after the return message.
  ASSERT_TRUE(call.Console().WaitUntil(
      [&](const VTerminal& c) {
        return RowCells(c, 25) == before[24] && c.ShowsAt("John Smith", 1, 24);
      },
      "the status bar back"));

  // Nothing of the shell reached the caller.
  EXPECT_EQ(call.Caller().Raw().find("HELLO"), std::string::npos);
  EXPECT_EQ(call.Caller().Raw().find("LEAVING"), std::string::npos);
  // The console shows the door's screen from before, cell for cell: moved
  // up one row by the return message's line end at the window's bottom.
  EXPECT_FALSE(console.Find("HELLO FROM THE SHELL").has_value());
  for (int row = 1; row <= 20; ++row)
    EXPECT_EQ(RowCells(console, row), before[static_cast<size_t>(row)]) << "row " << row;
  EXPECT_TRUE(console.RowIs(21, "Command: SysOp dropping to DOS, please wait.."));
  EXPECT_TRUE(console.RowIs(22, "SysOp has returned..."));
  EXPECT_TRUE(console.RowIs(23, ""));
  EXPECT_EQ(RowCells(console, 25), before[24]);
  EXPECT_TRUE(console.ShowsAt("John Smith", 1, 24));
  EXPECT_TRUE(console.ColoursAre(1, 24, 79, 15, 1));
  ASSERT_TRUE(call.GoesOn());
}

// Neither COMSPEC nor SHELL, as under a BBS that hands the door an
// environment of its own: /bin/sh, with the console as its controlling
// terminal, so that its job control is on.
TEST(SysopShellCall, WithoutComspecOrShellBinShRunsWithJobControl) {
  TempDir dir;
  dir.WriteDorinfo({});
  Program p = Probe(dir);
  p.unsetEnv.push_back("COMSPEC");
  p.unsetEnv.push_back("SHELL");
  p.env.push_back({"PS1", "SHELL-READY$ "});
  Call call(p);
  ASSERT_TRUE(call.Console().WaitForText("[DOS] BPS :", 59, 25));
  call.Console().SendKey(Key::F8);
  ASSERT_TRUE(call.Caller().WaitForTextAnywhere("SysOp dropping to DOS, please wait.."));
  // Typed only once the shell reads the terminal, not the door.
  ASSERT_TRUE(call.Console().WaitForRaw("SHELL-READY$ "));
  call.Console().Send(
      "exec 3</dev/tty && echo CTTY-OK; "
      "[ \"$(cut -d' ' -f6 /proc/$$/stat)\" = \"$$\" ] && echo OWN-SESSION; "
      "case $- in *m*) echo JOBS-ON;; esac; exit\r");
  ASSERT_TRUE(call.Console().WaitForRaw("CTTY-OK"));
  ASSERT_TRUE(call.Console().WaitForRaw("OWN-SESSION"));
  ASSERT_TRUE(call.Console().WaitForRaw("JOBS-ON"));
  ASSERT_TRUE(call.Caller().WaitForTextAnywhere("SysOp has returned..."));
  EXPECT_EQ(call.Console().Raw().find("DOS Error"), std::string::npos);
  ASSERT_TRUE(call.GoesOn());
}

TEST(SysopShellCall, AShellThatCannotStartIsADosErrorForTheSysopAlone) {
  struct Case {
    bool set;
    const char* comspec;  // inside Aux()
    const char* shown;
  } const cases[] = {
      {false, "", "DOS Error: 2"},  // SHELL then names no program
      {true, "/no-such-shell", "DOS Error: 2"},
      {true, "/no-such-dir/shell", "DOS Error: 3"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.WriteDorinfo({});
    Program p = Probe(dir);
    if (c.set)
      p.env.push_back({"COMSPEC", dir.Aux() + c.comspec});
    else
      p.unsetEnv.push_back("COMSPEC");
    p.env.push_back({"SHELL", dir.Aux() + "/no-such-login-shell"});
    Call call(p);
    call.Console().SendKey(Key::F8);
    ASSERT_TRUE(call.Caller().WaitForTextAnywhere("SysOp has returned..."));
    // No line end after the number: the return message follows on its row.
    ASSERT_TRUE(call.Console().WaitForTextAnywhere(std::string(c.shown) + "SysOp has returned..."));
    EXPECT_EQ(call.Caller().Raw().find("DOS Error"), std::string::npos);
    ASSERT_TRUE(call.GoesOn());
  }
}

}  // namespace
}  // namespace harness
