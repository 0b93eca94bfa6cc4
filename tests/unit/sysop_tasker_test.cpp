// Multitasker detection, the slice clock and the F9 tasker screen.

#include <gtest/gtest.h>

#include <string>

#include "doorkit/multitasker.h"
#include "sysop_fakes.h"

namespace {

using sysoptest::SysopKit;

// Without a forced letter, or with one that matches no entry (X, Q), the result is type 0 with
// releases off. Each known letter sets the type, the name and the release switch together.
TEST(SysopTasker, DetectionOnLinuxFindsNoneAndForcingNamesTheHost) {
  struct Case {
    char forced;
    int type;
    const char* name;
    bool release;
  } const cases[] = {
      {0, 0, "DOS", false},       {'X', 0, "DOS", false},      {'Q', 0, "DOS", false},
      {'D', 1, "DESQview", true}, {'2', 2, "DoubleDOS", true}, {'W', 3, "Windows", true},
      {'O', 4, "OS/2", true},     {'N', 5, "NetWare", true},
  };
  for (const Case& c : cases) {
    // A new kit for each case, so a type forced by the case before can't carry over.
    SysopKit f(false);
    f.kit->DetectTasker(c.forced);
    EXPECT_EQ(f.kit->Info.TaskerType, c.type) << c.forced;
    EXPECT_EQ(f.kit->Info.TaskerName, c.name) << c.forced;
    EXPECT_EQ(f.kit->Info.SliceReleaseOn, c.release) << c.forced;
  }
}

TEST(SysopTasker, SlicesFallDueAfterTheIntervalAcrossMidnight) {
  SysopKit f(false, {1995, 5, 14, 23, 59, 59, 50, 0});
  f.kit->Info.SliceInterval = 1.0;
  f.kit->DetectTasker('D');
  f.kit->SliceTick();
  double tick = f.kit->Info.LastSliceTime;
  EXPECT_FALSE(f.kit->SliceDue());
  // This step already crosses midnight: 23:59:59.5 plus 0.9 is 0.4 seconds into the new day.
  // Subtracting the old tick directly would give a large negative number, so the wrap has to be
  // allowed for to arrive at 0.9, still under the interval of 1.0.
  f.clock.Advance(0.9);
  EXPECT_FALSE(f.kit->SliceDue());
  f.clock.Advance(0.2);  // now past midnight
  EXPECT_TRUE(f.kit->SliceDue());
  f.kit->SliceTick();
  // The tick is a time of day, not a running total, so the one taken after midnight is smaller
  // than the one before it.
  EXPECT_LT(f.kit->Info.LastSliceTime, tick);
  EXPECT_FALSE(f.kit->SliceDue());
  // An interval of 0 (-S0) releases at every poll.
  f.kit->Info.SliceInterval = 0;
  // No time has passed since the last tick, so an elapsed time equal to the interval must already
  // count as due.
  EXPECT_TRUE(f.kit->SliceDue());
}

constexpr const char* kRow2Tail = "/100 seconds       [USER ON HOLD] \xB3 +/- to change";

struct TaskerRun {
  // 0 after an ordinary key such as Enter or Esc, otherwise the scan code of the extended key that
  // closed the screen.
  uint8_t leftWith;
  std::vector<std::string> row1s, row2s;
};

// Presses `keys` one by one (each key waited for, as the sysop types it)
// and records the two rows shown before each.
TaskerRun RunTasker(SysopKit& f, std::vector<host::KeyWord> keys) {
  TaskerRun run;
  size_t next = 0;
  // The rows are recorded before the key is pushed, so entry i shows the effect of the first i
  // keys. Entry 0 is the opening screen, and the last entry is what stood there when the leaving
  // key was pressed.
  f.onWait = [&](double) {
    run.row1s.push_back(f.StatusRow(1));
    run.row2s.push_back(f.StatusRow(2));
    if (next < keys.size()) f.console->keys.Push(keys[next++]);
  };
  run.leftWith = doorkit::TaskerSetup(*f.kit);
  return run;
}

// An ordinary key carries its character and scan code 0; extended keys are built the other way
// round, with character 0.
host::KeyWord Key(char ch) { return host::MakeKey(static_cast<uint8_t>(ch), 0); }

// Five X presses go from type 0 to 5 (NetWare), the next two stay there instead of wrapping round,
// and z steps back to 4. Both letter cases work.
TEST(SysopTasker, ZAndXMoveTheBracketsWithinTheList) {
  SysopKit f(false);
  TaskerRun run = RunTasker(f, {Key('X'), Key('x'), Key('X'), Key('X'), Key('X'), Key('X'),
                                Key('X'), Key('z'), Key('\r')});
  ASSERT_EQ(run.row1s.size(), 9u);
  const char* const want[] = {
      "Tasker: [None] DESQview  DoubleDOS  Windows  OS/2  NetWare  \xB3 Z/X to change",
      "Tasker:  None [DESQview] DoubleDOS  Windows  OS/2  NetWare  \xB3 Z/X to change",
      "Tasker:  None  DESQview [DoubleDOS] Windows  OS/2  NetWare  \xB3 Z/X to change",
      "Tasker:  None  DESQview  DoubleDOS [Windows] OS/2  NetWare  \xB3 Z/X to change",
      "Tasker:  None  DESQview  DoubleDOS  Windows [OS/2] NetWare  \xB3 Z/X to change",
      "Tasker:  None  DESQview  DoubleDOS  Windows  OS/2 [NetWare] \xB3 Z/X to change",
      "Tasker:  None  DESQview  DoubleDOS  Windows  OS/2 [NetWare] \xB3 Z/X to change",
      "Tasker:  None  DESQview  DoubleDOS  Windows  OS/2 [NetWare] \xB3 Z/X to change",
      "Tasker:  None  DESQview  DoubleDOS  Windows [OS/2] NetWare  \xB3 Z/X to change",
  };
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(run.row1s[i], want[i]) << i;
  EXPECT_EQ(run.leftWith, 0);
  EXPECT_EQ(f.kit->Info.TaskerType, 4);
  EXPECT_TRUE(f.kit->Info.SliceReleaseOn);
  EXPECT_EQ(f.kit->Info.TaskerName, "DOS") << "the status bar keeps the start-up name";
  // Z at None stays at None, and leaving at None switches releases off.
  TaskerRun back = RunTasker(f, {Key('Z'), Key('Z'), Key('Z'), Key('Z'), Key('Z'), Key(27)});
  EXPECT_EQ(f.kit->Info.TaskerType, 0);
  EXPECT_FALSE(f.kit->Info.SliceReleaseOn);
}

// One press moves the interval by 0.05. Minus stops at 0.05 and plus at 9.99, but each limit is
// applied only in its own direction: from 20.0, minus gives 19.95 while plus drops to 9.99. From
// 0.12, four minuses go 0.07, 0.05 and then stay.
TEST(SysopTasker, PlusAndMinusStepTheIntervalWithinItsLimits) {
  struct Case {
    double start;
    char key;
    int presses;
    // In hundredths of a second, padded with zeros to at least three digits.
    const char* shown;  // the figure after the presses
    double interval;
  } const cases[] = {
      {1.00, '-', 1, "095", 0.95},
      {1.00, '+', 1, "105", 1.05},
      {9.99, '+', 1, "999", 9.99},
      {9.90, '+', 3, "999", 9.99},
      {0.05, '-', 1, "005", 0.05},
      {0.12, '-', 4, "005", 0.05},
      {0.29, '+', 1, "034", 0.34},
      {0.00, '-', 1, "005", 0.05},
      {0.00, '+', 2, "010", 0.10},
      {20.0, '-', 1, "1995", 19.95},
      {20.0, '+', 1, "999", 9.99},
      // The figure stops at 32766; the interval under it still steps from its own value.
      {500.0, '-', 1, "32766", 499.95},
  };
  for (const Case& c : cases) {
    SysopKit f(false);
    f.kit->Info.SliceInterval = c.start;
    std::vector<host::KeyWord> keys(static_cast<size_t>(c.presses), Key(c.key));
    keys.push_back(Key('\r'));
    TaskerRun run = RunTasker(f, keys);
    // The last row was recorded just before Enter, after all the presses had been drawn.
    EXPECT_EQ(run.row2s.back(), std::string("Slices: Released every ") + c.shown + kRow2Tail)
        << c.start << c.key;
    EXPECT_DOUBLE_EQ(f.kit->Info.SliceInterval, c.interval) << c.start << c.key;
  }
}

TEST(SysopTasker, UserOnHoldBlinksInsideTheBrackets) {
  SysopKit f(false);
  TaskerRun run = RunTasker(f, {Key('\r')});
  EXPECT_EQ(run.row2s[0], std::string("Slices: Released every 100") + kRow2Tail);
  std::string row = f.console->Row(25);
  EXPECT_EQ(row.substr(46, 12), "USER ON HOLD");
  // 0x9A is the blink bit (0x80) with light green on blue; the brackets at columns 46 and 59 stay
  // steady white on blue (0x1F). Columns count from 1, so offset 46 in the string is column 47.
  for (int col = 47; col <= 58; ++col) EXPECT_EQ(f.console->screen.AttrAt(col, 25), 0x9A) << col;
  EXPECT_EQ(f.console->screen.AttrAt(46, 25), 0x1F);
  EXPECT_EQ(f.console->screen.AttrAt(59, 25), 0x1F);
}

TEST(SysopTasker, AnExtendedKeyLeavesAndIsHandedBack) {
  SysopKit f(false);
  TaskerRun run = RunTasker(f, {Key('X'), host::MakeKey(0, host::scan::F2)});
  EXPECT_EQ(run.leftWith, host::scan::F2);
  EXPECT_TRUE(f.kit->Info.SliceReleaseOn);
}

TEST(SysopTasker, TheCallerIsOnHold) {
  SysopKit f(true);
  f.kit->Info.TimeAllowed = 30;  // a refresh would end the call
  f.line->Type("abc");
  int waits = 0;
  f.onWait = [&](double timeout) {
    // Each wait moves the clock by 100 at most, so even a very long timeout lets the test go on to
    // the fifth wait, where Esc ends the screen.
    f.clock.Advance(timeout > 100 ? 100 : timeout);
    if (++waits == 5) f.console->Press(27);
  };
  EXPECT_EQ(doorkit::TaskerSetup(*f.kit), 0);
  EXPECT_GE(f.Elapsed(), 400);
  // The three typed characters are still unread and nothing was sent to the caller while the
  // screen was open.
  EXPECT_EQ(f.line->input.size(), 3u);
  EXPECT_EQ(f.line->All(), "");
  EXPECT_EQ(f.StatusRow(1).rfind("Tasker:", 0), 0u);
}

TEST(SysopTasker, ASysopTerminalThatHangsUpLetsTheCallerGoOn) {
  SysopKit f(true);
  int waits = 0;
  f.onWait = [&](double) {
    if (++waits == 1)
      f.console->Press('X');
    else
      f.sysopConsole->keyboardGone = true;  // after one key the terminal goes
  };
  EXPECT_EQ(doorkit::TaskerSetup(*f.kit), 0);
  // Once the keyboard is gone the screen must return without waiting again, and the type chosen by
  // the one X is kept.
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(f.kit->Info.TaskerType, 1);
  EXPECT_TRUE(f.kit->Info.SliceReleaseOn);
}

// All four keys are queued beforehand. F9 opens the tasker screen inside WaitKey, which takes the
// minus (1.00 to 0.95); F2 closes it and then acts as the page key, so only k reaches the caller
// of WaitKey.
TEST(SysopTasker, F9InTheKeyWaitLeftWithF2ShowsPageTwoAtOnce) {
  SysopKit f(false);
  f.kit->Info.UserLocation = "Springfield";
  f.console->PressExtended(host::scan::F9);
  f.console->Press('-');
  f.console->PressExtended(host::scan::F2);
  f.console->Press('k');
  EXPECT_EQ(f.kit->WaitKey(), 'k');
  EXPECT_EQ(f.kit->Info.StatusMode, 2);
  EXPECT_EQ(f.StatusRow(1).rfind("Location: Springfield", 0), 0u);
  EXPECT_DOUBLE_EQ(f.kit->Info.SliceInterval, 0.95);
}

}  // namespace
