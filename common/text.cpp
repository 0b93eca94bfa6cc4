/*
 * Turns numbers into text and back, and pads, cuts and uppercases strings. ParseNumber holds the
 * one number syntax; TextToNumber and TextToLong only turn its failure into -1 and fit its result
 * to their type. The string functions go through CutText to keep to kMaxText. No state is kept, so
 * calls need no order.
 */
#include "common/text.h"

#include <algorithm>
#include <cmath>

namespace common {

std::string CutText(std::string_view text) { return std::string(text.substr(0, kMaxText)); }

std::string NumberToText(int32_t n) { return std::to_string(n); }

bool ParseNumber(std::string_view text, int32_t& value) {
  value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // An empty text, spaces alone, or a sign or "$" with nothing after it ends here.
  if (i == text.size()) return false;
  // Accumulate in 64 bits and stop as soon as the value is out of range.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (IsDigit(c)) {
      digit = c - '0';
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    // The magnitude was within 32 bits before this step, so it cannot wrap 64 bits, however long
    // the text is.
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (magnitude > limit) return false;
  }
  // Hex text is a 32-bit pattern; its sign, if any, negates that pattern.
  uint32_t bits = static_cast<uint32_t>(magnitude);
  // Negating unsigned bits avoids signed overflow: magnitude 0x80000000 stays the same pattern and
  // becomes -2147483648.
  if (negative) bits = 0u - bits;
  value = static_cast<int32_t>(bits);
  return true;
}

int16_t TextToNumber(std::string_view text) {
  int32_t value;
  if (!ParseNumber(text, value)) return -1;
  // 40000 comes out as -25536, and 65535 as -1, the same as a text that is no number.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF));
}

int32_t TextToLong(std::string_view text) {
  int32_t value;
  return ParseNumber(text, value) ? value : -1;
}

std::string ZeroPad(int32_t n, uint8_t width) {
  std::string digits = NumberToText(n);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return CutText(digits);
}

std::string PadRight(std::string_view text, uint16_t width) {
  std::string out = CutText(text);
  size_t want = width < kMaxText ? width : kMaxText;
  if (out.size() < want) out.append(want - out.size(), ' ');
  return out;
}

std::string PadLeft(std::string_view text, uint16_t width) {
  std::string out = CutText(text);
  // Past 255 the padded text is cut like any other result, losing its end.
  if (out.size() < width) out.insert(0, std::min<size_t>(width - out.size(), kMaxText), ' ');
  // "abc" to width 257 becomes 254 spaces and "abc", of which 254 spaces and "a" remain.
  return CutText(out);
}

std::string RepeatChar(uint8_t count, char character) { return std::string(count, character); }

std::string UpperCase(std::string_view text) {
  std::string out = CutText(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

int16_t RealToInt(double x) {
  if (std::isnan(x)) return 0;
  if (x > 32766.0) x = 32766.0;
  if (x < -2147483648.0) x = -2147483648.0;
  auto whole = static_cast<int32_t>(std::trunc(x));
  // Only the top is limited to 16 bits; below, the value wraps, so -40000 gives 25536.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole) & 0xFFFF));
}

}  // namespace common
