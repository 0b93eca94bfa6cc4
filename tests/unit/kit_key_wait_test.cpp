// WaitKey and the call clock on a clock the test drives.

#include <gtest/gtest.h>

#include "doorkit/kit.h"
#include "kit_fakes.h"

namespace {

using kittest::ExitCodeOf;
using kittest::KitOnFakes;

// Every sysop action counts its calls, so a test sees which one ran.
struct CountedActions {
  int forcedExit = 0, beep = 0, disconnect = 0, noise = 0, shell = 0, tasker = 0, chat = 0;
  // Scan code the next TaskerSetup call hands back. That call clears it, so one setting stands for
  // one key.
  uint8_t taskerLeavesWith = 0;
  // The hooks hold a pointer to this object, so it must stay in place for as long as the kit may
  // run one. They replace the kit's own actions, so a counted F4 or F6 ends nothing and the same
  // WaitKey goes on to the next key.
  void InstallInto(doorkit::Kit& kit) {
    kit.Actions.ForcedExit = [this](doorkit::Kit&) { ++forcedExit; };
    kit.Actions.BeepSysop = [this](doorkit::Kit&) { ++beep; };
    kit.Actions.Disconnect = [this](doorkit::Kit&) { ++disconnect; };
    kit.Actions.LineNoise = [this](doorkit::Kit&) { ++noise; };
    kit.Actions.ShellHook = [this](doorkit::Kit&) { ++shell; };
    kit.Actions.TaskerSetup = [this](doorkit::Kit&) {
      ++tasker;
      uint8_t scan = taskerLeavesWith;
      taskerLeavesWith = 0;
      return scan;
    };
    kit.Actions.ChatHook = [this](doorkit::Kit&) { ++chat; };
  }
  int Total() const { return forcedExit + beep + disconnect + noise + shell + tasker + chat; }
};

// WaitKey does not return here: the program end arrives as an exception, which ExitCodeOf turns
// into 0, where a normal return would give -1. The hour allowed keeps the time limit out of the
// way.
TEST(KitKeyWait, InactivityWarnsAt120AndDisconnectsAt140) {
  KitOnFakes f(true);
  f.kit->Info.TimeAllowed = 3600;
  double start = f.clock.Monotonic();
  double warnedAt = -1;
  f.onWait = [&](double timeout) {
    // The output is searched before the clock moves, so the reading is the moment the warning was
    // sent. Searching after the advance would add a wait of about a second, more than the 0.2 s
    // tolerated below.
    if (warnedAt < 0 && f.line->All().find("20 Seconds") != std::string::npos)
      warnedAt = f.clock.Monotonic() - start;
    f.clock.Advance(timeout);
  };
  EXPECT_EQ(ExitCodeOf([&] { f.kit->WaitKey(); }), 0);
  EXPECT_NEAR(warnedAt, 120, 0.2);
  EXPECT_NEAR(f.clock.Monotonic() - start, 140 + 1.2, 0.3);  // + the hang-up's three pauses
  EXPECT_EQ(
      f.line->All(),
      "\x1b[0m\x1b[1;31m\r\a20 Seconds to inactivity timeout!\r\aUser inactive, disconnecting...");
  EXPECT_EQ(f.line->dtr, (std::vector<bool>{false, true}));
  // It slept between the status refreshes instead of spinning.
  EXPECT_LT(f.waits.size(), 200u);  // about one a second
  EXPECT_TRUE(f.line->released);
}

TEST(KitKeyWait, NoAnsiNoRedButTheWarningStill) {
  KitOnFakes f(true);
  f.kit->Info.AnsiEnabled = false;
  EXPECT_EQ(ExitCodeOf([&] { f.kit->WaitKey(); }), 0);
  // Searching backwards from position 0 can match only at the very front, so no colour code may
  // come before the warning. What follows it is left open.
  EXPECT_EQ(f.line->All().rfind("\r\a20 Seconds to inactivity timeout!", 0), 0u);
}

TEST(KitKeyWait, AKeyAfterTheWarningIsReturnedAndTheNextWaitStartsAfresh) {
  KitOnFakes f(true);
  double start = f.clock.Monotonic();
  f.onWait = [&](double timeout) {
    f.clock.Advance(timeout);
    // The key arrives at about 130 s, between the warning at 120 and the disconnect at 140.
    // LastKeyRemote stays false until the kit has read a caller's key, which keeps a second k from
    // being typed.
    if (f.clock.Monotonic() - start >= 130 && f.line->input.empty() &&
        f.kit->Info.LastKeyRemote == false)
      f.line->Type("k");
  };
  EXPECT_EQ(f.kit->WaitKey(), 'k');
  EXPECT_TRUE(f.kit->Info.LastKeyRemote);
  EXPECT_FALSE(f.kit->Info.LastKeyLocal);
  // A length in bytes, not a number of warnings: if it is the same after the second wait, nothing
  // more was sent.
  size_t warnings = f.line->All().size();
  // The next wait gets a whole 120 s again before its own warning.
  double second = f.clock.Monotonic();
  f.onWait = [&](double timeout) {
    f.clock.Advance(timeout);
    if (f.clock.Monotonic() - second >= 119) f.console->Press('z');
  };
  EXPECT_EQ(f.kit->WaitKey(), 'z');
  EXPECT_EQ(f.line->All().size(), warnings);
  EXPECT_TRUE(f.kit->Info.LastKeyLocal);
}

TEST(KitKeyWait, FunctionKeysRestartTheInactivityTimer) {
  KitOnFakes f(true);
  CountedActions actions;
  actions.InstallInto(*f.kit);
  double start = f.clock.Monotonic();
  int pressed = 0;
  // The presses fall at about 100, 200, 300 and 400 s and the x at 450 s, so no gap reaches the
  // 120 s that would bring the warning.
  f.onWait = [&](double timeout) {
    f.clock.Advance(timeout);
    double t = f.clock.Monotonic() - start;
    // F5 every 100 s keeps the caller from being warned for 400 s.
    if (t >= 100 * (pressed + 1) && pressed < 4) {
      f.console->PressExtended(host::scan::F5);
      ++pressed;
    }
    if (t >= 450) f.line->Type("x");
  };
  EXPECT_EQ(f.kit->WaitKey(), 'x');
  EXPECT_EQ(actions.beep, 4);
  EXPECT_EQ(f.line->All(), "");
}

TEST(KitKeyWait, TheCallersKeyComesFirst) {
  KitOnFakes f(true);
  // Both keys are there before the first call and the sysop's was pressed first, so the side
  // decides the order, not the time. The l stays in the console's ring for the second call.
  f.console->Press('l');
  f.line->Type("r");
  EXPECT_EQ(f.kit->WaitKey(), 'r');
  EXPECT_TRUE(f.kit->Info.LastKeyRemote);
  EXPECT_EQ(f.kit->WaitKey(), 'l');
  EXPECT_TRUE(f.kit->Info.LastKeyLocal);
}

TEST(KitKeyWait, CallerBytesSpellingFunctionKeysAreOnlyBytes) {
  KitOnFakes f(true);
  CountedActions actions;
  actions.InstallInto(*f.kit);
  // The last two entries begin with a zero byte and need an explicit length: built from a plain
  // char pointer, they would be empty strings.
  const std::string sequences[] = {"\x1bOP",
                                   "\x1bOQ",
                                   "\x1bOR",
                                   "\x1bOS",
                                   "\x1b[15~",
                                   "\x1b[17~",
                                   "\x1b[18~",
                                   "\x1b[19~",
                                   "\x1b[20~",
                                   "\x1b[21~",
                                   "\x1b[A",
                                   "\x1b[11~",
                                   std::string("\0>", 2),
                                   std::string("\0D", 2)};
  std::string all;
  for (const std::string& s : sequences) all += s;
  f.line->Type(all);
  std::string got;
  for (size_t i = 0; i < all.size(); ++i) got.push_back(static_cast<char>(f.kit->WaitKey()));
  EXPECT_EQ(got, all);
  EXPECT_EQ(actions.Total(), 0);
  // The counters don't cover F1 to F3, so a page switched by the caller would show only here.
  EXPECT_EQ(f.kit->Info.StatusMode, 1);
}

TEST(KitKeyWait, ConsoleFunctionKeysRunTheirActionsAndNeverReachTheDoor) {
  KitOnFakes f(true);
  CountedActions actions;
  actions.InstallInto(*f.kit);
  // Relies on the scan codes from F4 to F10 being consecutive. Each of the seven must raise a
  // different counter, so an action bound to the wrong key leaves one at 0 and another at 2.
  for (uint8_t scan = host::scan::F4; scan <= host::scan::F10; ++scan)
    f.console->PressExtended(scan);
  f.console->PressExtended(83);  // Delete: ignored
  f.console->Press('!');
  EXPECT_EQ(f.kit->WaitKey(), '!');
  EXPECT_EQ(actions.forcedExit, 1);
  EXPECT_EQ(actions.beep, 1);
  EXPECT_EQ(actions.disconnect, 1);
  EXPECT_EQ(actions.noise, 1);
  EXPECT_EQ(actions.shell, 1);
  EXPECT_EQ(actions.tasker, 1);
  EXPECT_EQ(actions.chat, 1);
}

TEST(KitKeyWait, F1ToF3SwitchPagesAndF9CanLeaveWithOne) {
  KitOnFakes f(true);
  CountedActions actions;
  actions.InstallInto(*f.kit);
  f.console->PressExtended(host::scan::F3);
  f.console->Press('a');
  EXPECT_EQ(f.kit->WaitKey(), 'a');
  EXPECT_EQ(f.kit->Info.StatusMode, 3);
  EXPECT_EQ(f.console->Row(24).substr(0, 12), " F1 Info Bar");
  // The scan code the setup returns is handled as if the sysop had pressed that key, so the page
  // goes from 3 to 2 although F2 itself is not in the ring.
  actions.taskerLeavesWith = host::scan::F2;
  f.console->PressExtended(host::scan::F9);
  f.console->Press('b');
  EXPECT_EQ(f.kit->WaitKey(), 'b');
  EXPECT_EQ(f.kit->Info.StatusMode, 2);
  EXPECT_EQ(f.console->Row(24).substr(0, 10), "Location: ");
  f.console->PressExtended(host::scan::F1);
  f.console->Press('c');
  EXPECT_EQ(f.kit->WaitKey(), 'c');
  EXPECT_EQ(f.console->Row(24).substr(0, 10), "John Smith");
}

TEST(KitKeyWait, CursorKeysBecomeAnsiOnlyWhenAsked) {
  KitOnFakes f(false);
  f.console->PressExtended(host::scan::Up);
  f.console->Press('q');
  EXPECT_EQ(f.kit->WaitKey(), 'q');  // the Up before ArrowKeysAsAnsi is dropped
  f.kit->Info.ArrowKeysAsAnsi = true;
  struct Case {
    uint8_t scan;
    char letter;
  };
  const Case cases[] = {{host::scan::Up, 'A'},   {host::scan::Down, 'B'}, {host::scan::Right, 'C'},
                        {host::scan::Left, 'D'}, {host::scan::Home, 'H'}, {host::scan::End, 'K'}};
  // One key press is read back over three calls: Up gives 27, '[' and 'A'. The rest of the
  // sequence has to survive between calls, and its last byte still counts as a local key.
  for (const Case& c : cases) {
    f.console->PressExtended(c.scan);
    EXPECT_EQ(f.kit->WaitKey(), 27);
    EXPECT_EQ(f.kit->WaitKey(), '[');
    EXPECT_EQ(f.kit->WaitKey(), c.letter);
    EXPECT_TRUE(f.kit->Info.LastKeyLocal);
  }
}

TEST(KitKeyWait, StuffKeyDropsWhatAFullRingCannotHold) {
  KitOnFakes f(false);
  // The ring takes the first 15 letters, a to o. The later p to t are lost without an error and
  // don't push older keys out.
  for (int i = 0; i < 20; ++i) f.kit->StuffKey(static_cast<uint8_t>('a' + i));
  std::string got;
  for (int i = 0; i < 15; ++i) got.push_back(static_cast<char>(f.kit->WaitKey()));
  EXPECT_EQ(got, "abcdefghijklmno");
  EXPECT_FALSE(f.console->KeyReady());
}

TEST(KitKeyWait, TimeUsedUpEndsTheCallWithItsMessage) {
  KitOnFakes f(true);
  f.kit->Info.TimeAllowed = 0;
  f.clock.Advance(1);
  EXPECT_EQ(ExitCodeOf([&] { f.kit->WaitKey(); }), 0);
  // Looks at what was flushed rather than at All(), so the message must have left before the
  // program ended.
  EXPECT_EQ(f.line->sent, "\r\n \xFE Time limit exceeded, exiting!\r\n");
  EXPECT_TRUE(f.line->dtr.empty());  // the line stays up
  EXPECT_TRUE(f.line->released);
}

TEST(KitKeyWait, CarrierLossTellsOnlyTheSysopAndPausesTwoSeconds) {
  KitOnFakes f(true);
  f.line->carrier = false;
  double start = f.clock.Monotonic();
  EXPECT_EQ(ExitCodeOf([&] { f.kit->WaitKey(); }), 0);
  EXPECT_EQ(f.line->All(), "");
  EXPECT_EQ(f.console->Row(24).substr(0, 25), " \xFE Carrier lost, exiting!");
  EXPECT_EQ(f.console->Row(25).substr(0, 14), " \xFE Exiting... ");
  EXPECT_NEAR(f.clock.Monotonic() - start, 3.0, 0.2);  // the next refresh, then 2 s
}

TEST(KitKeyWait, ACallRunsAcrossMidnight) {
  // Midnight comes 60 s into the call and the limit four minutes after it. An elapsed time taken
  // from the time of day alone would drop back at midnight and miss the limit.
  KitOnFakes f(true, {1995, 5, 14, 23, 59, 0, 0, 0});
  f.kit->Info.TimeAllowed = 300;
  double start = f.clock.Monotonic();
  int keys = 0;
  f.onWait = [&](double timeout) {
    f.clock.Advance(timeout);
    // A key every 100 s keeps inactivity away.
    if (f.clock.Monotonic() - start > 100 * (keys + 1)) {
      f.line->Type(".");
      ++keys;
    }
  };
  EXPECT_EQ(ExitCodeOf([&] {
              // The loop has no exit of its own; the exception thrown at the time limit ends it.
              for (;;) f.kit->WaitKey();
            }),
            0);
  EXPECT_NEAR(f.clock.Monotonic() - start, 300, 1.2);
  EXPECT_NE(f.line->All().find("Time limit exceeded"), std::string::npos);
}

TEST(KitKeyWait, TheStatusBarRefreshesOnceASecondWhileWaiting) {
  KitOnFakes f(true);
  f.kit->Info.TimeAllowed = 3600;
  double start = f.clock.Monotonic();
  std::vector<std::string> shown;
  f.onWait = [&](double timeout) {
    shown.push_back(f.console->Row(24).substr(70, 8));
    f.clock.Advance(timeout);
    // Each wait is a little over a second, so five of them end before 5.5 s and the sixth after
    // it, which gives the six samples expected below.
    if (f.clock.Monotonic() - start > 5.5) f.line->Type("x");
  };
  EXPECT_EQ(f.kit->WaitKey(), 'x');
  // One sleep per refresh: the first before any bar, then five redraws,
  // each a second (19 ticks) after the last, the time counting down.
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[0], std::string(8, ' '));
  // Slightly more than one second has gone, so a little under 3599 s remain, and the fraction is
  // cut off rather than rounded.
  EXPECT_EQ(shown[1], "00:59:58");
  // Comparing the times as text works because they have a fixed width and leading zeros.
  for (size_t i = 2; i < shown.size(); ++i) EXPECT_LT(shown[i], shown[i - 1]);
  for (double w : f.waits) EXPECT_NEAR(w, 19 / host::kTicksPerSecond, 0.002);
}

TEST(KitKeyWait, BeforeInitDorvikTheKitRefusesToRun) {
  KitOnFakes f(false);
  // The fixture sets this flag itself, so the test has to take it back. The exit code is the same
  // 0 as for other endings, which leaves the text on the screen to show the refusal.
  f.kit->Info.Initialised = false;
  f.clock.Advance(2);
  EXPECT_EQ(ExitCodeOf([&] { f.kit->WaitKey(); }), 0);
  EXPECT_EQ(f.console->Row(2).substr(0, 13), "Dorvik Error:");
  EXPECT_EQ(f.console->Row(4).substr(0, 53),
            "Please initialize program using InitDorvik procedure.");
}

TEST(KitKeyWait, HangUpInALocalCallTakesNoTime) {
  KitOnFakes f(false);
  double start = f.clock.Monotonic();
  f.kit->HangUp();
  // The pauses of a remote hang-up must be skipped altogether; exact equality leaves no room for
  // even a short one.
  EXPECT_EQ(f.clock.Monotonic(), start);
}

}  // namespace
