/*
 * Checks the two forms a date takes: text as month/day/year, and a packed 32-bit value with the
 * date in the high half and the time in the low half. Both can be turned into Julian day numbers,
 * from which ages come out in days; -1 stands for no date. Formatting leads from the packed form
 * back to text, and the clock supplies the packed form of the present.
 */
#include "common/dates.h"

#include <gtest/gtest.h>

#include <string>

#include "host/clock.h"

namespace {

// A bad month or day gives -1, but a year that is no number does not: 05/14/xx is 133 days after
// 01/01/00, so 2415021 + 133 = 2415154.
TEST(DayNumber, GivesTheJulianDayOfTheDateText) {
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {
      {"05/14/95", 2449852},
      {"01/01/70", 2440588},
      {"12/31/99", 2451544},
      {"02/28/95", 2449777},
      {"03/01/95", 2449778},
      {"01/01/00", 2415021},
      {"03/01/00", 2415080},  // 1900 is no leap year
      {"02/30/95", 2449779},  // not checked against the month: 03/02/95
      {"03/02/95", 2449779},
      {" 5/14/95", 2449852},   // the number syntax allows a leading space
      {"05/14/ 95", 2418441},  // " 9" is the year: 1909
      {"05/14/124", 2460445},  // three digits: 2024
      {"05/14/95 trailing", 2449852},
      {"00/14/95", -1},
      {"13/14/95", -1},
      {"05/00/95", -1},
      {"05/32/95", -1},
      {"xx/14/95", -1},
      {"05/14/-1", -1},
      {"", -1},
      {"05/14/xx", 2415154},  // a year that is no number counts as 1900
  };
  for (const Case& c : cases) EXPECT_EQ(common::DayNumber(c.text), c.want) << c.text;
}

// The year is written as years since 1900 and not cut to two digits, so 2000 gives 100. 2107 is
// the last year the packed form holds: 1980 + 127.
TEST(FormatDate, WritesMonthDayAndYearSince1900) {
  struct Case {
    uint32_t packed;
    const char* want;
  } cases[] = {
      {common::PackDateTime(1995, 5, 14, 0, 0, 0), "05/14/95"},
      {common::PackDateTime(1995, 5, 14, 23, 59, 58), "05/14/95"},
      {common::PackDateTime(1980, 1, 1), "01/01/80"},
      {common::PackDateTime(1999, 12, 31), "12/31/99"},
      {common::PackDateTime(2000, 1, 1), "01/01/100"},
      {common::PackDateTime(2024, 2, 29), "02/29/124"},
      {common::PackDateTime(2107, 12, 31), "12/31/207"},
  };
  for (const Case& c : cases) EXPECT_EQ(common::FormatDate(c.packed), c.want);
  EXPECT_EQ(common::DayNumber(common::FormatDate(common::PackDateTime(1995, 5, 14, 8, 30))),
            2449852);
}

// Day numbers of packed dates from 1980 to 2107 are the true Julian days.
TEST(AgeInDays, IsExactAcrossTheCenturyAndLeapDays) {
  struct Case {
    int y1, m1, d1, y2, m2, d2;
    int32_t days;
  } cases[] = {
      {1999, 12, 31, 2000, 1, 1, 1},     {1999, 12, 1, 2000, 1, 30, 60},
      {2000, 2, 28, 2000, 2, 29, 1},     {2000, 2, 29, 2000, 3, 1, 1},
      {2000, 2, 28, 2000, 3, 1, 2},  // 2000 is a leap year
      {2024, 2, 28, 2024, 3, 1, 2},      {2024, 2, 29, 2024, 4, 29, 60},
      {2023, 2, 28, 2023, 3, 1, 1},      {2099, 12, 31, 2100, 1, 1, 1},
      {2099, 12, 31, 2100, 3, 1, 60},  // 2100 is not
      {1980, 1, 1, 2107, 12, 31, 46750}, {2026, 5, 1, 2026, 3, 2, -60},
  };
  for (const Case& c : cases) {
    // The times are set against the count: two seconds over midnight already make one day, so only
    // the dates may matter.
    uint32_t from = common::PackDateTime(c.y1, c.m1, c.d1, 23, 59, 58);
    uint32_t to = common::PackDateTime(c.y2, c.m2, c.d2, 0, 0, 0);
    EXPECT_EQ(common::AgeInDays(to, from), c.days)
        << c.y1 << "-" << c.m1 << "-" << c.d1 << " to " << c.y2 << "-" << c.m2 << "-" << c.d2;
  }
  EXPECT_EQ(common::PackedDayNumber(common::PackDateTime(2000, 1, 1)), 2451545);
  EXPECT_EQ(common::PackedDayNumber(common::PackDateTime(2024, 2, 29)), 2460370);
  EXPECT_EQ(common::PackedDayNumber(common::PackDateTime(2099, 12, 31)), 2488069);
  // A stored date with month 0 is no date: day number -1.
  EXPECT_EQ(common::PackedDayNumber(common::PackDateTime(2026, 0, 5)), -1);
}

TEST(PackedNow, PacksTheClocksDateAndTime) {
  host::ManualClock clock({2026, 7, 4, 13, 27, 59, 99, 0});
  uint32_t packed = common::PackedNow(clock);
  // Seven bits of years since 1980, four of month, five of day: 46 << 9 | 7 << 5 | 4 is 23780.
  EXPECT_EQ(packed >> 16, (2026u - 1980) << 9 | 7u << 5 | 4u);
  EXPECT_EQ(packed & 0xFFFF, 13u << 11 | 27u << 5 | 29u);  // seconds halved
  common::DosDateTime d = common::UnpackDateTime(packed);
  EXPECT_EQ(d.year, 2026);
  EXPECT_EQ(d.month, 7);
  EXPECT_EQ(d.day, 4);
  EXPECT_EQ(d.hour, 13);
  EXPECT_EQ(d.minute, 27);
  EXPECT_EQ(d.second, 58);
  // A year before 1980 does not fit the packed form; it comes out as 1980 and does not wrap.
  host::ManualClock old({1975, 1, 1, 0, 0, 0, 0, 0});
  EXPECT_EQ(common::UnpackDateTime(common::PackedNow(old)).year, 1980);
}

}  // namespace
