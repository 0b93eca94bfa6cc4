/*
 * Checks four sources of time: a clock moved by hand, the tick count derived from a clock, the
 * real clock, and a test clock whose offset in seconds is read from a file. The file tests follow
 * one path: write the file, wait on the clock's change descriptor, acknowledge the change, then
 * read the time. The offset is added to running real time, so those tests compare with lower
 * bounds or small tolerances instead of exact values.
 */
#include "host/clock.h"

#include <poll.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/harness/temp_dir.h"

namespace {

// The day of the week is left at 0 whatever the date, so a right weekday in a result must have
// been worked out by the clock.
host::LocalDateTime At(int y, int mo, int d, int h, int mi, int s, int hs = 0) {
  return host::LocalDateTime{y, mo, d, h, mi, s, hs, 0};
}

TEST(ManualClock, LocalTimeIsTheStartPlusTheTimeAdvanced) {
  // In the first case 59.50 s plus 0.6 s is 60.10 s, which carries from the second through to the
  // month and leaves 10 hundredths. 2024 has a 29 February and 2100 has none. In the last case
  // 0.29 x 100 is just under 29 in binary floating point, so cutting off instead of rounding would
  // give 28.
  struct Case {
    host::LocalDateTime start;
    double advance;
    host::LocalDateTime want;
  } cases[] = {
      {At(2026, 1, 31, 23, 59, 59, 50), 0.6, {2026, 2, 1, 0, 0, 0, 10, 0}},  // a Sunday
      {At(1999, 12, 31, 23, 0, 0), 3600, {2000, 1, 1, 0, 0, 0, 0, 6}},
      {At(2024, 2, 28, 12, 0, 0), 86400, {2024, 2, 29, 12, 0, 0, 0, 4}},
      {At(2100, 2, 28, 12, 0, 0), 86400, {2100, 3, 1, 12, 0, 0, 0, 1}},
      {At(1995, 5, 14, 8, 30, 0), 0.29, {1995, 5, 14, 8, 30, 0, 29, 0}},
  };
  for (const Case& c : cases) {
    host::ManualClock clock(c.start);
    double before = clock.Monotonic();
    clock.Advance(c.advance);
    EXPECT_NEAR(clock.Monotonic() - before, c.advance, 1e-9);
    host::LocalDateTime t = clock.Local();
    EXPECT_EQ(t.year, c.want.year);
    EXPECT_EQ(t.month, c.want.month);
    EXPECT_EQ(t.day, c.want.day);
    EXPECT_EQ(t.hour, c.want.hour);
    EXPECT_EQ(t.minute, c.want.minute);
    EXPECT_EQ(t.second, c.want.second);
    EXPECT_EQ(t.hundredths, c.want.hundredths);
    EXPECT_EQ(t.dayOfWeek, c.want.dayOfWeek) << c.want.year << "-" << c.want.month;
  }
}

TEST(TickCount, CountsBiosTicksSinceMidnight) {
  // Ticks are rounded down: one second is 18.2065 ticks and counts as 18.
  struct Case {
    host::LocalDateTime at;
    uint32_t ticks;
  } cases[] = {
      {At(2026, 3, 1, 0, 0, 0), 0},
      {At(2026, 3, 1, 0, 0, 1), 18},
      {At(2026, 3, 1, 0, 1, 0), 1092},             // 60 x 18.2065 = 1092.39
      {At(2026, 3, 1, 12, 0, 0), 786520},          // 786520.8
      {At(2026, 3, 1, 23, 59, 59, 99), 0x1800AF},  // the last tick before the wrap
  };
  for (const Case& c : cases) {
    host::ManualClock clock(c.at);
    EXPECT_EQ(host::TickCount(clock), c.ticks);
    // The seconds come from the whole tick count, so they move in steps of a tick: one second
    // after midnight reads 18 / 18.2065, about 0.989.
    EXPECT_DOUBLE_EQ(host::TickSecondsSinceMidnight(clock), c.ticks / host::kTicksPerSecond);
  }
  host::ManualClock clock(At(2026, 3, 1, 23, 59, 59));
  clock.Advance(1.5);  // across midnight the count starts again
  // The clock stands half a second past midnight, and 0.5 x 18.2065 = 9.1 gives 9.
  EXPECT_EQ(host::TickCount(clock), 9u);
}

TEST(RealClock, LocalTimeMatchesTheSystemsAndMonotonicAdvances) {
  auto clock = host::MakeRealClock();
  time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  host::LocalDateTime t = clock->Local();
  tm mine{};
  mine.tm_year = t.year - 1900;
  mine.tm_mon = t.month - 1;
  mine.tm_mday = t.day;
  mine.tm_hour = t.hour;
  mine.tm_min = t.minute;
  mine.tm_sec = t.second;
  // Borrowed from the system's answer so that mktime reads the repeated hour at the end of summer
  // time the same way.
  mine.tm_isdst = local.tm_isdst;
  EXPECT_LE(std::fabs(std::difftime(::mktime(&mine), now)), 2.0);
  EXPECT_EQ(t.dayOfWeek, local.tm_wday);
  double a = clock->Monotonic();
  double b = clock->Monotonic();
  EXPECT_LE(a, b);
  // With no file to watch there is nothing to poll, which -1 tells the caller.
  EXPECT_EQ(clock->ChangeFd(), -1);
}

class TestClockFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_THROW(dir_ = harness::MakeTempDir("pollark-clock"));
    file_ = dir_ + "/clock";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Put(const std::string& text, bool byRename = false) {
    std::string target = byRename ? file_ + ".new" : file_;
    { std::ofstream(target) << text; }
    // The stream above is closed by its braces first, so the new name appears with its full text.
    // The name then leads to another inode, which a watch has to cope with.
    if (byRename) std::filesystem::rename(target, file_);
  }
  // Waits (in poll, bounded) for the clock to report a change.
  bool Notified(host::Clock& clock) {
    // The change is acknowledged before returning, so that the next wait is for a new change and
    // not this one again.
    pollfd p{clock.ChangeFd(), POLLIN, 0};
    if (::poll(&p, 1, 2000) != 1) return false;
    clock.AcknowledgeChange();
    return true;
  }
  std::string dir_, file_;
};

TEST_F(TestClockFile, TheFileMovesTheClockAndWakesAWaiter) {
  Put("0");
  auto clock = host::MakeTestClock(file_);
  ASSERT_GE(clock->ChangeFd(), 0);
  double start = clock->Monotonic();
  host::LocalDateTime before = clock->Local();

  Put("3600\n");
  ASSERT_TRUE(Notified(*clock));
  double moved = clock->Monotonic() - start;
  EXPECT_GE(moved, 3600.0);
  // Real time keeps running under the offset, so two seconds are allowed for the test itself.
  EXPECT_LT(moved, 3602.0);
  host::LocalDateTime after = clock->Local();
  int beforeMin = before.hour * 60 + before.minute;
  int afterMin = after.hour * 60 + after.minute;
  // The hour may cross midnight: 23:30 to 00:30 gives 30 - 1410 = -1380, and adding 1440 after the
  // remainder makes it 60.
  EXPECT_EQ(((afterMin - beforeMin) % 1440 + 1440) % 1440, 60);

  Put("7200.5", true);  // replaced by rename, as an atomic writer does
  ASSERT_TRUE(Notified(*clock));
  // The start was taken at offset 0, so the new offset replaces the 3600 and is not added to it.
  EXPECT_GE(clock->Monotonic() - start, 7200.5);
}

TEST_F(TestClockFile, AMissingOrGarbledFileIsOffsetZeroAndTimeNeverGoesBack) {
  auto clock = host::MakeTestClock(file_);  // no file yet
  auto real = host::MakeRealClock();
  EXPECT_LT(std::fabs(clock->Monotonic() - real->Monotonic()), 1.0);

  Put("100");
  ASSERT_TRUE(Notified(*clock));
  double high = clock->Monotonic();
  EXPECT_GT(high - real->Monotonic(), 99.0);

  // The whole text must be a finite number: "12abc" has a tail, and "nan" and "1e999" are not
  // finite.
  for (const char* garbage : {"ten", "12abc", "", "nan", "1e999"}) {
    Put(garbage);
    ASSERT_TRUE(Notified(*clock)) << garbage;
    // Offset 0 now, but the clock holds where it was rather than go back.
    EXPECT_GE(clock->Monotonic(), high) << garbage;
  }
}

TEST_F(TestClockFile, MonotonicSeesAChangeEvenWithoutAnyonePolling) {
  Put("0");
  auto clock = host::MakeTestClock(file_);
  double start = clock->Monotonic();
  Put("50");
  // inotify queues the event as the writer closes; Monotonic drains it.
  EXPECT_GE(clock->Monotonic() - start, 50.0);
}

TEST(ProcessClock, TheEnvironmentChoosesTheTestClock) {
  std::string dir;
  ASSERT_NO_THROW(dir = harness::MakeTempDir("pollark-pclock"));
  std::string file = dir + "/offset";
  { std::ofstream(file) << "0"; }
  ::setenv("DORVIK_CLOCK_FILE", file.c_str(), 1);
  // A real clock answers -1 here, so a valid descriptor shows that the file was taken up.
  EXPECT_GE(host::ProcessClock().ChangeFd(), 0);
  ::unsetenv("DORVIK_CLOCK_FILE");
  std::filesystem::remove_all(dir);
}

}  // namespace
