// The end-to-end harness tried on small shell programs, before the door and
// the setup lean on it.

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/harness/harness.h"

namespace harness {
namespace {

// ------------------------------------------------------------ VTerminal

TEST(VTerminal, CallerSideDecodesCp437) {
  VTerminal t(Decoding::Cp437Bbs);
  t.Feed("\xC9\xCD\xBB \xDB\xB0\xB1\xB2 \xFE Caf\x82 \x01");
  EXPECT_TRUE(t.ShowsAt("╔═╗ █░▒▓ ■ Café", 1, 1));
  // 0x01 is a control on the caller's line, not a smiley.
  EXPECT_TRUE(t.RowIs(1, "╔═╗ █░▒▓ ■ Café"));
  // Fifteen cells: three box glyphs, a space, four shades, a space, the square, a space and Café.
  // The cut leaves out whatever the 0x01 after them did.
  EXPECT_EQ(t.RowCp437(1).substr(0, 15), "\xC9\xCD\xBB \xDB\xB0\xB1\xB2 \xFE Caf\x82");
  // Positions are column first, then row, both from 1: 0xDB is the fifth cell of row 1.
  EXPECT_TRUE(t.ShowsAtCp437("\xDB\xB0", 5, 1));
  EXPECT_EQ(t.At(1, 1).cp437, 0xC9);
}

TEST(VTerminal, ConsoleSideReadsUtf8AndMapsGlyphsBack) {
  VTerminal t(Decoding::Utf8);
  t.Feed("─│┌ ☺♪ x");
  EXPECT_TRUE(t.ShowsAt("─│┌ ☺♪ x", 1, 1));
  // The note comes back as 0x0D and the smiley as 0x01: these bytes are glyph numbers, which would
  // act as controls if fed to a caller's terminal.
  EXPECT_EQ(t.RowCp437(1).substr(0, 8), "\xC4\xB3\xDA \x01\x0D x");
  t.Feed("\xE2\x82\xAC");  // the euro sign: no CP437 byte
  // The string counts from 0 and the screen from 1, so index 8 is column 9. In a row's text an
  // unmapped glyph is '?'; the cell itself says -1, which no real byte can be.
  EXPECT_EQ(t.RowCp437(1)[8], '?');
  EXPECT_EQ(t.At(9, 1).cp437, -1);
}

TEST(VTerminal, AnsiColoursReadAsPcColours) {
  struct Case {
    const char* sgr;
    int fg, bg;
    bool blink;
    int attribute;
  };
  // ANSI and the PC number colours differently: ANSI red is 1 and blue 4, the PC has them the
  // other way round. The attribute packs blink, background and foreground: white on red, blinking,
  // is 0x80 + 4 * 16 + 7 = 0xC7. A colour outside the sixteen has no PC number, so both it and the
  // attribute read -1.
  const Case cases[] = {
      {"", 7, 0, false, 0x07},
      {"\x1b[0;34m", 1, 0, false, 0x01},
      {"\x1b[1;34m", 9, 0, false, 0x09},  // bold lifts blue to light blue
      {"\x1b[0;31m", 4, 0, false, 0x04},
      {"\x1b[1;33m", 14, 0, false, 0x0E},
      {"\x1b[1;30m", 8, 0, false, 0x08},
      {"\x1b[1m", 15, 0, false, 0x0F},  // bold default foreground
      {"\x1b[0;36;44m", 3, 1, false, 0x13},
      {"\x1b[0;37;41;5m", 7, 4, true, 0xC7},
      {"\x1b[93m", 14, 0, false, 0x0E},      // xterm bright colours
      {"\x1b[0;32;7m", 0, 2, false, 0x20},   // reverse: shown colours
      {"\x1b[38;5;12m", 9, 0, false, 0x09},  // 256-colour index 12: bright blue
      {"\x1b[38;5;200m", -1, 0, false, -1},
  };
  for (const auto& c : cases) {
    // A new terminal for each case, since a row such as the lone bold has no reset and would
    // inherit the colours of the one before.
    VTerminal t(Decoding::Cp437Bbs);
    t.Feed(std::string(c.sgr) + "X");
    Cell cell = t.At(1, 1);
    EXPECT_EQ(cell.fg, c.fg) << Escaped(c.sgr);
    EXPECT_EQ(cell.bg, c.bg) << Escaped(c.sgr);
    EXPECT_EQ(cell.blink, c.blink) << Escaped(c.sgr);
    EXPECT_EQ(cell.attribute, c.attribute) << Escaped(c.sgr);
  }
}

TEST(VTerminal, BbsConventionsOnTheCallerSide) {
  VTerminal t(Decoding::Cp437Bbs);
  // The literal is split because "\x0CA" would be read as one hex escape, swallowing the A.
  t.Feed(
      "one\r\ntwo\x0C"
      "A");  // form feed: clear and home
  EXPECT_TRUE(t.RowIs(1, "A"));
  EXPECT_TRUE(t.RowIs(2, ""));
  t.Feed(
      "\x1b[5;10Hxy\x1b[2J"
      "B");  // ESC[2J homes, as ANSI.SYS does
  EXPECT_TRUE(t.RowIs(1, "B"));
  // The B went to column 1 after the homing, so the cursor rests in column 2. The extra
  // parentheses keep the macro from splitting its arguments at the comma in the braces.
  EXPECT_EQ(t.Cursor(), (Position{2, 1}));
  // Music is taken off the screen and kept, even split across reads.
  t.Feed("\x1b[MT120L8CDE");
  // 0x0E ends the music. The cursor still stands after the B, so "ok" joins it on row 1, and the
  // kept tune has neither its ESC[M nor its end byte.
  t.Feed("FG\x0Eok");
  EXPECT_TRUE(t.RowIs(1, "Bok"));
  ASSERT_EQ(t.MusicSequences().size(), 1u);
  EXPECT_EQ(t.MusicSequences()[0], "T120L8CDEFG");
  // A sequence split across reads still acts.
  t.Feed("\x1b[");
  // The sequence names row 3, column 4; the check below gives the column first.
  t.Feed("3;4H!");
  EXPECT_TRUE(t.ShowsAt("!", 4, 3));
  t.Feed("\x07\x07");
  EXPECT_EQ(t.Bells(), 2);
  // ESC[s / ESC[u keep the position only; the colour in force stays.
  t.Feed("\x1b[10;20H\x1b[s\x1b[1;1H\x1b[1;31mR\x1b[uS");
  EXPECT_TRUE(t.ShowsAt("S", 20, 10));
  EXPECT_EQ(t.Fg(20, 10), 12);
}

TEST(VTerminal, ConsoleSideIsAnXterm) {
  VTerminal t(Decoding::Utf8);
  t.Feed(
      "keep\x1b[?1049h"
      "alt\x1b[?1049l");  // the alternate screen goes away again
  EXPECT_TRUE(t.RowIs(1, "keep"));
  t.Feed("\x1b[?25l");
  EXPECT_FALSE(t.CursorVisible());
  t.Feed("\x1b[?25h\x1b[4 q");
  EXPECT_TRUE(t.CursorVisible());
  EXPECT_EQ(t.GetCursorShape(), CursorShape::Underline);
  t.Feed("\x1b[2 q");
  EXPECT_EQ(t.GetCursorShape(), CursorShape::Block);
}

TEST(VTerminal, KeysFollowTheTerminalModes) {
  VTerminal console(Decoding::Utf8);
  EXPECT_EQ(console.KeyBytes(Key::Up), "\x1b[A");
  console.Feed("\x1b[?1h");  // what ncurses sends for keypad(TRUE) on xterm
  EXPECT_EQ(console.KeyBytes(Key::Up), "\x1bOA");
  struct Case {
    Key key;
    const char* bytes;
  };
  const Case xterm[] = {
      {Key::F1, "\x1bOP"},   {Key::F2, "\x1bOQ"},   {Key::F3, "\x1bOR"},    {Key::F4, "\x1bOS"},
      {Key::F5, "\x1b[15~"}, {Key::F6, "\x1b[17~"}, {Key::F9, "\x1b[20~"},  {Key::F10, "\x1b[21~"},
      {Key::Home, "\x1bOH"}, {Key::End, "\x1bOF"},  {Key::PgUp, "\x1b[5~"}, {Key::PgDn, "\x1b[6~"},
      {Key::Ins, "\x1b[2~"}, {Key::Del, "\x1b[3~"}, {Key::Esc, "\x1b"},     {Key::Left, "\x1bOD"},
  };
  // XtermKey knows no terminal and its modes, so it gives the cursor keys in their application
  // form: Left is ESC O D, not ESC [ D.
  for (const auto& c : xterm) EXPECT_EQ(XtermKey(c.key), c.bytes) << static_cast<int>(c.key);
  VTerminal caller(Decoding::Cp437Bbs);
  caller.Feed("\x1b[?1h");
  EXPECT_EQ(caller.KeyBytes(Key::Up), "\x1b[A");  // a BBS terminal ignores the mode
  EXPECT_EQ(caller.KeyBytes(Key::Backspace), "\x08");
  EXPECT_EQ(caller.KeyBytes(Key::Enter), "\r");
}

TEST(VTerminal, FailuresCarryASnapshot) {
  VTerminal t(Decoding::Cp437Bbs);
  t.Feed("\x1b[3;5HHello");
  auto r = t.ShowsAt("Hello", 1, 1);
  // The message is worth reading only if the check failed, hence ASSERT.
  ASSERT_FALSE(r);
  std::string msg = r.message();
  EXPECT_NE(msg.find("it is at (5,3)"), std::string::npos) << msg;
  // Snapshot rows carry their number and keep leading blanks: four empty columns, then Hello in
  // column 5.
  EXPECT_NE(msg.find(" 3 |    Hello"), std::string::npos) << msg;
  // Blanks at the start of a row count; those at its end don't, as the next line shows with three
  // too many.
  EXPECT_FALSE(t.RowIs(3, "Hello"));
  EXPECT_TRUE(t.RowIs(3, "    Hello   "));
}

TEST(VTerminal, SameCellsComparesGlyphsAndColours) {
  VTerminal caller(Decoding::Cp437Bbs);
  VTerminal console(Decoding::Utf8);
  // The two sides reach the same cells by different bytes: bold 33 and plain 93 are both PC colour
  // 14, and 0xC4 is the CP437 line that the console gets as UTF-8.
  caller.Feed("\x1b[1;33;44m\xC4\xC4 hi");
  console.Feed("\x1b[93;44m── hi");
  EXPECT_TRUE(SameCells(caller, console, 1, 23));
  console.Feed("\x1b[1;3H\x1b[0;31mX");
  auto r = SameCells(caller, console, 1, 23);
  EXPECT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("(3,1)"), std::string::npos) << r.message();
  // The X changed row 1 alone, so a comparison starting at row 2 still passes: the last two
  // arguments are the first and last row.
  EXPECT_TRUE(SameCells(caller, console, 2, 23));
}

// ------------------------------------------------------------ programs

TEST(DoorProcess, ScriptOutputReadBackAtPositions) {
  // The backslashes are doubled so that the shell's printf, not the C++ compiler, turns the octal
  // into bytes; 311 315 273 are 0xC9 0xCD 0xBB. The final read keeps the program alive while the
  // screen is checked.
  Program p = Program::Shell(
      "printf '\\033[2J\\033[1;1H\\033[1;36m\\311\\315\\273\\033[0m'; "
      "printf '\\033[3;10H\\033[0;31;44mRed on blue\\033[5m!'; read x");
  DoorProcess door(p);
  // The "!" is printed last, so once it shows, all the rest has arrived. "Red on blue" fills
  // columns 10 to 20, which puts it at 21.
  ASSERT_TRUE(door.Caller().WaitForText("!", 21, 3));
  const VTerminal& s = door.Caller().Screen();
  EXPECT_TRUE(s.ShowsAt("╔═╗", 1, 1));
  EXPECT_EQ(s.Fg(1, 1), 11);
  EXPECT_TRUE(s.ShowsAt("Red on blue", 10, 3));
  EXPECT_TRUE(s.ColoursAre(10, 3, 11, 4, 1));
  EXPECT_TRUE(s.Blink(21, 3));
  EXPECT_EQ(s.Attribute(21, 3), 0x80 | 0x14);
  door.Caller().Send("\r");
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(DoorProcess, KeysRoundTripThroughAPty) {
  // Without -echo the pty would send the keys back itself, besides cat. "ready" comes after stty,
  // so no key is sent while the line is still cooked.
  Program p = Program::Shell("stty raw -echo; printf ready; exec cat");
  DoorProcess door(p);
  ASSERT_TRUE(door.Caller().WaitForRaw("ready"));
  // Searching from this mark keeps the earlier output out of the match.
  size_t mark = door.Caller().RawSize();
  door.Caller().Send("hello \xDB");
  door.Caller().SendKey(Key::F1);
  ASSERT_TRUE(door.Caller().WaitForRaw("hello \xDB\x1bOP", mark));
  EXPECT_TRUE(door.Caller().Screen().ShowsAt("readyhello █", 1, 1));
}

TEST(DoorProcess, CookedPtyEchoesLikeATerminal) {
  // The pty starts as a BBS hands it over: cooked, echoing, ONLCR.
  DoorProcess door(Program::Shell("read line; echo \"got $line\""));
  // The pty turns the CR into the newline that read waits for and echoes it as CR LF, so the
  // answer starts on row 2.
  door.Caller().Send("abc\r");
  ASSERT_TRUE(door.Caller().WaitForRow(2, "got abc"));
  EXPECT_TRUE(door.Caller().Screen().RowIs(1, "abc"));
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(DoorProcess, ExitCodesAndSignals) {
  {
    DoorProcess door(Program::Shell("exit 3"));
    EXPECT_EQ(door.WaitForExit(), 3);
    EXPECT_TRUE(door.Caller().Closed());
  }
  {
    DoorProcess door(Program::Shell("read x"));
    EXPECT_EQ(door.WaitForExit(0.1), kStillRunning);
    door.Signal(SIGKILL);
    // A death by signal is reported the way shells do it, here 128 + 9 = 137.
    EXPECT_EQ(door.WaitForExit(), 128 + SIGKILL);
  }
  // A program that can't be started makes the constructor throw; it doesn't show up as an exit
  // code.
  EXPECT_THROW(DoorProcess(Program{.binary = "/nonexistent/plark"}), std::runtime_error);
}

TEST(DoorProcess, HangingUpAPtyLineSendsSighup) {
  DoorProcess door(
      Program::Shell("trap 'exit 7' HUP; printf ready; while :; do read x || sleep 1; done"));
  ASSERT_TRUE(door.Caller().WaitForRaw("ready"));
  door.HangUpCaller();
  EXPECT_EQ(door.WaitForExit(), 7);
}

TEST(DoorProcess, StderrAndStdoutApartFromTheCaller) {
  Program p = Program::Shell("echo to-stderr >&2; echo to-caller");
  DoorProcess door(p);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_EQ(door.Stderr().Raw(), "to-stderr\n");
  // The caller's copy has CR LF because it passed through the pty; stderr keeps its bare newline.
  EXPECT_EQ(door.Caller().Raw(), "to-caller\r\n");
  EXPECT_TRUE(door.Stderr().Screen().RowIs(1, "to-stderr"));

  Program q = Program::Shell("echo headless");
  q.line = LineKind::None;
  DoorProcess headless(q);
  EXPECT_EQ(headless.WaitForExit(), 0);
  EXPECT_EQ(headless.Stdout().Raw(), "headless\n");
  EXPECT_FALSE(headless.Caller().WaitForTextAnywhere("x", 0.1));  // no caller: fails at once
}

TEST(DoorProcess, EnvironmentOfTheProgram) {
  Program p = Program::Shell(
      "echo \"$TERM|$LANG|$DORVIK_SPEAKER|$TZ|${DORVIK_COM1-unset}|$EXTRA|${COMSPEC-unset}\"; "
      "stty size");
  p.env = {{"EXTRA", "yes"}, {"COMSPEC", "/bin/sh"}};
  // COMSPEC is both set and unset: unsetting wins. The ${NAME-unset} form tells a missing variable
  // from an empty one.
  p.unsetEnv = {"COMSPEC"};
  DoorProcess door(p);
  ASSERT_TRUE(door.Caller().WaitForText("xterm-256color|C.UTF-8|off|UTC|unset|yes|unset", 1, 1));
  ASSERT_TRUE(door.Caller().WaitForText("25 80", 1, 2));
}

TEST(DoorProcess, SocketLine) {
  // Exit codes 9 and 8 tell which check failed. The exec makes cat the process itself, so its exit
  // code is the one waited for.
  Program p =
      Program::Shell("[ \"$DORVIK_COM1\" = fd:3 ] || exit 9; [ -t 0 ] && exit 8; exec cat <&3 >&3");
  p.line = LineKind::Socket;
  DoorProcess door(p);
  door.Caller().Send("ping \xFF\r");
  ASSERT_TRUE(door.Caller().WaitForRaw("ping \xFF\r"));
  door.HangUpCaller();
  EXPECT_EQ(door.WaitForExit(), 0);  // cat saw the end of its input
}

TEST(DoorProcess, SocketLineOnAnotherComAndFd) {
  Program p = Program::Shell("[ \"$DORVIK_COM2\" = fd:5 ] || exit 9; echo ok >&5");
  p.line = LineKind::Socket;
  p.comNumber = 2;
  p.lineFd = 5;
  DoorProcess door(p);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_EQ(door.Caller().Raw(), "ok\n");
}

TEST(DoorProcess, TelnetLine) {
  Program p = Program::Shell("[ \"$DORVIK_COM1\" = telnet:3 ] || exit 9; exec cat <&3 >&3");
  p.line = LineKind::Telnet;
  DoorProcess door(p);
  // The echo hands back exactly what the client put on the wire.
  door.Caller().SendTelnet(telnet::kDo, telnet::kEcho);
  // The length is given because the string holds a NUL, where a plain C string would end after
  // three bytes. SendRaw doubles no 0xFF, so this goes out as a real subnegotiation.
  door.Caller().SendRaw(std::string("\xFF\xFA\x18\x00VT100\xFF\xF0", 11));
  door.Caller().Send(
      "a\r\xFF"
      "b");
  ASSERT_TRUE(door.Caller().WaitForRaw("b"));
  // Three bytes of DO ECHO, eleven of subnegotiation, then six: Send put a NUL after the CR and
  // doubled the 0xFF.
  EXPECT_EQ(door.Caller().TelnetRaw(), std::string("\xFF\xFD\x01\xFF\xFA\x18\x00VT100\xFF\xF0"
                                                   "a\r\0\xFF\xFF"
                                                   "b",
                                                   20));
  EXPECT_EQ(door.Caller().Raw(), std::string("a\r\0\xFF"
                                             "b",
                                             5));  // commands taken out, IAC IAC one byte
  auto cmds = door.Caller().TelnetReceived();
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].command, telnet::kDo);
  EXPECT_EQ(cmds[0].option, telnet::kEcho);
  EXPECT_EQ(cmds[1].command, telnet::kSb);
  EXPECT_EQ(cmds[1].option, telnet::kTerminalType);
  EXPECT_EQ(cmds[1].subnegotiation, std::string("\0VT100", 6));
  door.HangUpCaller();
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(DoorProcess, SerialPtyLine) {
  Program p = Program::Shell(
      "case \"$DORVIK_COM1\" in /dev/pts/*) ;; *) exit 9;; esac; "
      "stty raw -echo <\"$DORVIK_COM1\"; printf ready >\"$DORVIK_COM1\"; "
      "exec cat <\"$DORVIK_COM1\" >\"$DORVIK_COM1\"");
  p.line = LineKind::SerialPty;
  DoorProcess door(p);
  // rfind from position 0 is a prefix test.
  EXPECT_EQ(door.LinePath().rfind("/dev/pts/", 0), 0u);
  ASSERT_TRUE(door.Caller().WaitForRaw("ready"));
  door.Caller().Send("xyz");
  ASSERT_TRUE(door.Caller().WaitForRaw("xyz"));
  door.HangUpCaller();
  // How cat ends when its pty goes away is left open; it must just end.
  EXPECT_NE(door.WaitForExit(), kStillRunning);
}

TEST(DoorProcess, ConsoleDevice) {
  Program p = Program::Shell(
      "tput -T \"$TERM\" setaf 9 >\"$DORVIK_CONSOLE\"; printf '\\342\\224\\200 sysop' "
      ">\"$DORVIK_CONSOLE\"; "
      "stty size <\"$DORVIK_CONSOLE\"; echo caller");
  p.console = ConsoleKind::Device;
  DoorProcess door(p);
  ASSERT_TRUE(door.Console().WaitForText("─ sysop", 1, 1));
  EXPECT_EQ(door.Console().Screen().Fg(1, 1), 12);  // ncurses colour 9 on xterm: light red
  ASSERT_TRUE(door.Caller().WaitForText("25 80", 1, 1));
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_EQ(door.Caller().Raw().find("sysop"), std::string::npos);
}

TEST(DoorProcess, LocalCallOnTheProgramsOwnTerminal) {
  Program p = Program::Shell("[ -t 0 ] || exit 9; stty raw -echo; printf 'local '; exec cat");
  p.line = LineKind::None;
  p.console = ConsoleKind::Stdio;
  DoorProcess door(p);
  ASSERT_TRUE(door.Console().WaitForText("local", 1, 1));
  door.Console().SendKey(Key::F10);
  ASSERT_TRUE(door.Console().WaitForRaw("\x1b[21~"));
  EXPECT_TRUE(door.Caller().Closed());
  // By default the caller's line already takes the program's standard streams, so a console on
  // them too is refused.
  EXPECT_THROW(DoorProcess([] {
                 Program both = Program::Shell("true");
                 both.console = ConsoleKind::Stdio;
                 return both;
               }()),
               std::invalid_argument);
}

TEST(DoorProcess, WaitsFailFastWhenTheSideCloses) {
  DoorProcess door(Program::Shell("echo bye"));
  auto start = std::chrono::steady_clock::now();
  auto r = door.Caller().WaitForTextAnywhere("never", 30);
  EXPECT_FALSE(r);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(std::string(r.message()).find("closed without it"), std::string::npos) << r.message();
  EXPECT_NE(std::string(r.message()).find("exited with 0"), std::string::npos) << r.message();
}

TEST(DoorProcess, WaitForQuiet) {
  // The gap of 0.3 s is longer than the quiet of 0.1 s asked for, so the wait ends between the two
  // letters.
  DoorProcess door(Program::Shell("printf a; sleep 0.3; printf b; read x"));
  ASSERT_TRUE(door.Caller().WaitForRaw("a"));
  ASSERT_TRUE(door.Caller().WaitForQuiet(0.1));
  EXPECT_EQ(door.Caller().Raw(), "a");
  ASSERT_TRUE(door.Caller().WaitForRaw("b"));
}

TEST(DoorProcess, CountsWritesAndProcessorTime) {
  DoorProcess door(Program::Shell("printf 1; printf 2; printf 3; read x"));
  ASSERT_TRUE(door.Caller().WaitForRaw("123"));
  EXPECT_GE(door.WriteCalls(), 3);
  EXPECT_LT(door.CpuSeconds(), 1.0);
  door.Caller().Send("\r");
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_GE(door.CpuSeconds(), 0.0);
}

// ------------------------------------------------------------ clock, files

TEST(TestClock, ProgramReadsTheOffset) {
  // The read holds the program back until both advances are in the file: 90.5 + 30 = 120.5,
  // written at a fixed width.
  DoorProcess door(Program::Shell("read x; cat \"$DORVIK_CLOCK_FILE\""));
  door.AdvanceClock(90.5);
  door.AdvanceClock(30);
  door.Caller().Send("\r");
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere("000000120.500000"));
  EXPECT_EQ(door.Clock().Offset(), 120.5);
}

TEST(TestClock, ChangesWakeAWatcher) {
  TempDir dir;
  TestClock clock(dir.Aux() + "/clock");
  int fileWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  int dirWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  // A file watch follows the file itself, not its name: replacing the clock by a rename would not
  // raise these events, so the clock must be written in place. The directory watch accepts either
  // way.
  ASSERT_GE(inotify_add_watch(fileWatch, clock.Path().c_str(), IN_MODIFY | IN_CLOSE_WRITE), 0);
  ASSERT_GE(inotify_add_watch(dirWatch, dir.Aux().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO), 0);
  clock.Advance(60);
  for (int fd : {fileWatch, dirWatch}) {
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 1000), 1);
    close(fd);
  }
  // The clock stands at 60 and refuses to go back.
  EXPECT_THROW(clock.Set(10), std::invalid_argument);
}

TEST(TempDir, DropFiles) {
  DorinfoFields dorinfo;
  dorinfo.port = "COM0";
  dorinfo.extra[6] = "x";
  EXPECT_EQ(DorinfoText(dorinfo),
            "The Test BBS\r\nSAM\r\nSYSOP\r\nCOM0\r\n38400 BAUD,N,8,1\r\nx\r\nJOHN\r\nSMITH\r\n"
            "SPRINGFIELD, USA\r\n1\r\n100\r\n60\r\n");
  dorinfo.lineCount = 4;
  dorinfo.lineEnd = "\n";
  EXPECT_EQ(DorinfoText(dorinfo), "The Test BBS\nSAM\nSYSOP\nCOM0\n");

  DoorSysFields doorsys;
  doorsys.secondsLeft = "90";
  doorsys.graphics = "NG";
  std::string text = DoorSysText(doorsys);
  std::vector<std::string> lines;
  // A last piece without CR LF would not be collected, so the count of 52 also shows that the last
  // line is ended.
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "COM1:");
  EXPECT_EQ(lines[4], "38400");
  EXPECT_EQ(lines[9], "JOHN SMITH");
  EXPECT_EQ(lines[14], "100");
  EXPECT_EQ(lines[17], "90");
  EXPECT_EQ(lines[19], "NG");

  TempDir dir;
  EXPECT_EQ(dir.DropPathArg(), "-P" + dir.Work() + "/");
  EXPECT_EQ(Program::Plark(dir, {"-N2"}).cwd, dir.Work());
  dir.WriteDorinfo({}, "DORINFO2.DEF");
  dir.WriteDoorSys(doorsys);
  dir.WriteFile("PLARK.PRO", "darn\r\n");
  // The list is sorted by name: DOOR.SYS comes first though it was written second.
  EXPECT_EQ(dir.List(), (std::vector<std::string>{"DOOR.SYS", "DORINFO2.DEF", "PLARK.PRO"}));
  EXPECT_EQ(dir.ReadFile("DOOR.SYS"), text);
  // A missing file reads as empty, so this call can't tell the two apart.
  EXPECT_EQ(dir.ReadFile("MISSING"), "");
}

}  // namespace
}  // namespace harness
