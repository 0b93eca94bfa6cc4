#pragma once
// The end-to-end harness: real binaries with a caller's line and a sysop
// console, each rendered on an 80 x 25 terminal (libvterm).
//
//   #include "tests/harness/harness.h"
//   using namespace harness;
//
//   TEST(DoorVisit, CallerSeesTheTitle) {
//     TempDir dir;
//     dir.WriteDorinfo({});                       // DORINFO1.DEF: COM1, JOHN SMITH, 60 min
//     Program prog = Program::Plark(dir, {dir.DropPathArg()});   // cwd = dir.Work()
//     prog.line = LineKind::Stdio;                // or Socket, Telnet, SerialPty, None
//     prog.console = ConsoleKind::Device;         // DORVIK_CONSOLE=/dev/pts/N
//     DoorProcess door(prog);
//
//     ASSERT_TRUE(door.Caller().WaitForText("Pollark", 30, 2));      // column, row: 1-based
//     EXPECT_EQ(door.Caller().Screen().Fg(30, 2), 14);                // PC colour
//     ASSERT_TRUE(door.Console().WaitForRow(24, "John Smith ..."));  // whole row
//     EXPECT_TRUE(SameCells(door.Caller().Screen(), door.Console().Screen(), 1, 23));
//
//     door.Console().SendKey(Key::F2);            // sysop keys as xterm sends them
//     door.Caller().Send("1\r");                  // caller's keys, raw bytes
//     door.AdvanceClock(300);                     // the program's clock jumps 5 minutes
//     door.HangUpCaller();
//     EXPECT_EQ(door.WaitForExit(3.5), 0);
//   }
//
// Sides: Caller() (CP437 decoded, ANSI-BBS terminal), Console() (UTF-8,
// xterm), Stdout() and Stderr() (pipes, when not a terminal). Each has a
// Screen() (VTerminal), a Raw() byte log, Send/SendKey and blocking waits
// that return gtest AssertionResults with snapshots of every side.
// The program runs in its own session with DORVIK_SPEAKER=off,
// DORVIK_CLOCK_FILE on a TestClock, TERM=xterm-256color, LANG=C.UTF-8,
// TZ=UTC; Program::env adds or overrides variables.
//
// Worth knowing:
// - The console terminal is an xterm with its alternate screen: an ncurses
//   program that leaves with endwin() on TERM=xterm-256color switches back
//   to the main screen, as a real xterm shows it.
// - ptys start as a BBS hands them over (cooked, echo, ONLCR) unless
//   Program::rawPtys; the program under test sets its own modes.
// - ncurses waits ESCDELAY (1 s unless the program sets it) before it takes
//   a lone ESC as the Esc key.
// - Wait for what the program shows before typing ahead of it, and use
//   AdvanceClock rather than real time for anything the clock drives.

#include "tests/harness/cp437.h"
#include "tests/harness/door_process.h"
#include "tests/harness/temp_dir.h"
#include "tests/harness/test_clock.h"
#include "tests/harness/vterminal.h"
