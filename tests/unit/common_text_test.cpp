/*
 * Checks the text and time helpers: numbers to and from text, padding, upper case, reals cut to 16
 * bits, and waits on a clock. Results are held to fixed sizes, 255 characters for padded and
 * upper-cased text and 16 or 32 bits for numbers, and many cases sit right at those edges. The
 * waits run against a manual clock instead of the system's, so a start just before midnight can be
 * set up at will.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "common/busy_wait.h"
#include "host/clock.h"

namespace {

// TextToNumber gives the low half of what TextToLong gives: 70000 - 65536 = 4464, and 65535 reads
// as -1. Text that is no number gives -1 as well, so the result alone does not tell it from a real
// -1.
TEST(NumberText, ConvertsBothWays) {
  struct Case {
    std::string text;
    int32_t asLong;
    int16_t asNumber;
  } cases[] = {
      {"0", 0, 0},
      {"12", 12, 12},
      {" 12", 12, 12},
      {"   -7", -7, -7},
      {"+5", 5, 5},
      {"12 ", -1, -1},  // a trailing space makes it no number
      {"", -1, -1},
      {"   ", -1, -1},
      {"-", -1, -1},
      {"$", -1, -1},
      {"1 2", -1, -1},
      {"$1F", 31, 31},
      {"$1f", 31, 31},
      {"-$10", -16, -16},
      {"$FFFFFFFF", -1, -1},  // any 32-bit pattern for hex
      {"$100000000", -1, -1},
      {"1F", -1, -1},
      {"70000", 70000, 4464},  // low 16 bits
      {"65535", 65535, -1},
      {"2147483647", 2147483647, -1},
      {"2147483648", -1, -1},
      {"-2147483648", INT32_MIN, 0},
      {"-2147483649", -1, -1},
      {"00000000000000000000012", 12, 12},
      {"\t12", -1, -1},  // only spaces are skipped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(common::TextToLong(c.text), c.asLong) << '"' << c.text << '"';
    EXPECT_EQ(common::TextToNumber(c.text), c.asNumber) << '"' << c.text << '"';
  }
  for (int32_t n : {0, -5, 7, INT32_MAX, INT32_MIN}) {
    EXPECT_EQ(common::TextToLong(common::NumberToText(n)), n);
  }
  EXPECT_EQ(common::NumberToText(-5), "-5");
}

// The fill goes before the whole text, sign included, so -5 at width 3 becomes 0-5.
TEST(Fill, PadsToAWidthWithoutEverCutting) {
  EXPECT_EQ(common::ZeroPad(7, 3), "007");
  EXPECT_EQ(common::ZeroPad(-5, 3), "0-5");
  EXPECT_EQ(common::ZeroPad(5, 2), "05");
  EXPECT_EQ(common::ZeroPad(123, 2), "123");
  EXPECT_EQ(common::ZeroPad(0, 0), "0");
  EXPECT_EQ(common::PadRight("ab", 5), "ab   ");
  EXPECT_EQ(common::PadLeft("ab", 5), "   ab");
  EXPECT_EQ(common::PadLeft("ab", 1), "ab");
  EXPECT_EQ(common::PadRight("abc", 0), "abc");
  EXPECT_EQ(common::RepeatChar(3, '*'), "***");
  EXPECT_EQ(common::RepeatChar(0, '*'), "");
}

TEST(Fill, ResultsLongerThan255AreCut) {
  EXPECT_EQ(common::PadRight("x", 1000).size(), 255u);
  // Padded to the width first, then cut like any longer result: the text's
  // end is what goes.
  EXPECT_EQ(common::PadLeft("x", 256), std::string(255, ' '));
  // 254 spaces and ab make 256 characters, and the cut takes the b.
  EXPECT_EQ(common::PadLeft("ab", 256), std::string(254, ' ') + "a");
  EXPECT_EQ(common::PadLeft("ab", 255), std::string(253, ' ') + "ab");
  EXPECT_EQ(common::ZeroPad(1, 255).size(), 255u);
  EXPECT_EQ(common::UpperCase(std::string(300, 'a')), std::string(255, 'A'));
}

TEST(UpperCase, TurnsOnlyAsciiLetters) {
  EXPECT_EQ(common::UpperCase("abc XYZ 019 {z}"), "ABC XYZ 019 {Z}");
  const std::string cp437 = "\x81\x84\xA4\x82";  // u-umlaut, a-umlaut, n-tilde, e-acute
  EXPECT_EQ(common::UpperCase(cp437), cp437);
}

// The upper limit is 32766, one below the largest int16_t. Below there is none of that kind:
// -40000 + 65536 = 25536.
TEST(RealToInt, LimitsAboveAndTruncatesTowardZero) {
  struct Case {
    double x;
    int16_t want;
  } cases[] = {
      {40000.5, 32766}, {32766.9, 32766},   {32765.9, 32765},  {-3.9, -3}, {3.9, 3},
      {0.0, 0},         {-32768.0, -32768}, {-40000.0, 25536},  // no lower limit: the low 16 bits
                                                                // of -40000
  };
  for (const Case& c : cases) EXPECT_EQ(common::RealToInt(c.x), c.want) << c.x;
  EXPECT_EQ(common::RealToInt(-1e300), 0);  // held at -2^31, whose low 16 bits are 0
  EXPECT_EQ(common::RealToInt(std::nan("")), 0);
}

TEST(DosClock, CountsSecondsOfTheDay) {
  host::ManualClock clock({1995, 5, 14, 13, 45, 30, 25, 0});
  EXPECT_DOUBLE_EQ(common::DosClockSeconds(clock), 13 * 3600 + 45 * 60 + 30.25);
}

TEST(BusyWait, SleepsOnTheClockUntilTheTimeHasPassed) {
  struct Case {
    host::LocalDateTime start;
    uint16_t ms;
  } cases[] = {
      {{2026, 3, 1, 10, 0, 0, 0, 0}, 0},
      {{2026, 3, 1, 10, 0, 0, 0, 0}, 5},
      {{2026, 3, 1, 10, 0, 0, 0, 0}, 250},
      {{2026, 3, 1, 23, 59, 59, 90, 0}, 500},  // across midnight
      {{2026, 3, 1, 10, 0, 0, 0, 0}, 65535},
  };
  for (const Case& c : cases) {
    host::ManualClock clock(c.start);
    // Measured on the monotonic clock, since the time of day starts again at zero in the midnight
    // case.
    double before = clock.Monotonic();
    common::BusyWait(c.ms, clock);
    double waited = clock.Monotonic() - before;
    EXPECT_GE(waited, c.ms / 1000.0 - 1e-9) << c.ms;
    EXPECT_LT(waited, c.ms / 1000.0 + 0.02) << c.ms;  // within the clock's hundredth
  }
}

// A clock that counts how it is used, to show the wait sleeps in few steps.
class CountingClock : public host::ManualClock {
 public:
  using ManualClock::ManualClock;
  // Passes the sleep on after counting it; the manual clock must move on, or the wait would not
  // see its time pass.
  void Sleep(double seconds) override {
    ++sleeps;
    ManualClock::Sleep(seconds);
  }
  int sleeps = 0;
};

TEST(BusyWait, DoesNotPollTheClockInALoop) {
  CountingClock clock({2026, 3, 1, 10, 0, 0, 0, 0});
  common::BusyWait(1000, clock);
  // Looking at the clock every hundredth would take about 100 sleeps for this one second.
  EXPECT_LE(clock.sleeps, 3);
}

}  // namespace
