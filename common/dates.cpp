#include "common/dates.h"

#include <algorithm>

#include "common/text.h"

namespace common {

uint32_t PackDateTime(int year, int month, int day, int hour, int minute, int second) {
  uint32_t date = (static_cast<uint32_t>(year - 1980) & 0x7F) << 9 |
                  (static_cast<uint32_t>(month) & 0x0F) << 5 | (static_cast<uint32_t>(day) & 0x1F);
  uint32_t time = (static_cast<uint32_t>(hour) & 0x1F) << 11 |
                  (static_cast<uint32_t>(minute) & 0x3F) << 5 |
                  (static_cast<uint32_t>(second / 2) & 0x1F);
  return date << 16 | time;
}

DosDateTime UnpackDateTime(uint32_t packed) {
  uint32_t date = packed >> 16;
  uint32_t time = packed & 0xFFFF;
  return DosDateTime{static_cast<int>(date >> 9) + 1980, static_cast<int>(date >> 5 & 0x0F),
                     static_cast<int>(date & 0x1F),      static_cast<int>(time >> 11),
                     static_cast<int>(time >> 5 & 0x3F), static_cast<int>(time & 0x1F) * 2};
}

uint32_t PackedNow(host::Clock& clock) {
  host::LocalDateTime t = clock.Local();
  return PackDateTime(std::clamp(t.year, 1980, 2107), t.month, t.day, t.hour, t.minute, t.second);
}

std::string FormatDate(uint32_t packed) {
  DosDateTime d = UnpackDateTime(packed);
  return ZeroPad(d.month, 2) + "/" + ZeroPad(d.day, 2) + "/" + ZeroPad(d.year - 1900, 2);
}

namespace {

// A field read with the number syntax; one that is not a number counts as 0.
int32_t Field(std::string_view text, size_t from, size_t length) {
  if (from >= text.size()) return 0;
  int32_t value = 0;
  ParseNumber(text.substr(from, length), value);
  return static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFF);
}

}  // namespace

int32_t DayNumber(std::string_view text) {
  // Three digits from position 7 are FormatDate's year from 2000 on; any
  // other text reads the two characters there, as DOS did.
  auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
  size_t yearLength = digit(6) && digit(7) && digit(8) ? 3 : 2;
  int32_t yy = Field(text, 6, yearLength);
  int32_t mm = Field(text, 0, 2);
  int32_t dd = Field(text, 3, 2);
  if (yy < 0) return -1;
  mm &= 0xFF;
  dd &= 0xFF;
  if (mm < 1 || mm > 12 || dd < 1 || dd > 31) return -1;
  int32_t year = yy + 1900;
  int32_t a = (mm - 14) / 12;
  // Fliegel and Van Flandern; C++ division truncates toward zero, as theirs.
  return dd - 32075 + 1461 * (year + 4800 + a) / 4 + 367 * (mm - 2 - 12 * a) / 12 -
         3 * ((year + 4900 + a) / 100) / 4;
}

int32_t PackedDayNumber(uint32_t packed) { return DayNumber(FormatDate(packed)); }

int32_t AgeInDays(uint32_t now, uint32_t stored) {
  return PackedDayNumber(now) - PackedDayNumber(stored);
}

}  // namespace common
