#pragma once
// Packed DOS dates and times, the date text "mm/dd/yy" and day numbers
// (Julian Day Numbers), from which the ages of callers' visits are taken.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/clock.h"

namespace common {

// High word the date (bits 9-15 year - 1980, 5-8 month, 0-4 day), low word
// the time (bits 11-15 hour, 5-10 minute, 0-4 seconds / 2).
uint32_t PackDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

struct DosDateTime {
  int year, month, day, hour, minute, second;
};
DosDateTime UnpackDateTime(uint32_t packed);

// Now from the clock, packed (hundredths dropped, seconds halved). A year
// outside what DOS can hold (1980-2107) is held at its end.
uint32_t PackedNow(host::Clock& clock);

// The date part as "mm/dd/yy", yy = year - 1900 with two digits at least:
// from 2000 on the year field has three digits ("05/14/124"). Only day
// numbers are made from this text.
std::string FormatDate(uint32_t packed);

// The day number of a date text, or -1. Month at positions 1-2, day at 4-5,
// year - 1900 at 7-8, or at 7-9 when those are three digits (FormatDate's
// year from 2000 on, so every DOS date converts exactly). A
// field that is not a number counts as 0; the date is invalid when the year
// is negative, the month not 1-12 or the day not 1-31 (the day is not checked
// against the month: 02/30/95 is 03/02/95).
int32_t DayNumber(std::string_view text);

// DayNumber(FormatDate(packed)).
int32_t PackedDayNumber(uint32_t packed);

// Whole days from `stored` to `now`: PackedDayNumber(now) -
// PackedDayNumber(stored). A stored date that is not valid has day number
// -1, so it comes out as very old.
int32_t AgeInDays(uint32_t now, uint32_t stored);

}  // namespace common
