#pragma once
// Text and number conversions and filling to a width, shared by the door,
// the kit and the setup. Texts are DOS strings: a result longer than 255
// characters is cut to 255.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

constexpr size_t kMaxText = 255;

// The text cut to kMaxText characters.
std::string CutText(std::string_view text);

// Decimal digits, "-" in front of a negative number, no padding.
std::string NumberToText(int32_t n);

// The number syntax of both converters: leading spaces, an optional sign,
// decimal digits or "$" and hex digits, nothing after them; the value must
// fit 32 bits signed (any 32-bit pattern for hex). False when the text is
// not a number; `value` is then 0.
bool ParseNumber(std::string_view text, int32_t& value);

// The number's low 16 bits, or -1 when the text is not a number.
int16_t TextToNumber(std::string_view text);
// The number, or -1 when the text is not a number.
int32_t TextToLong(std::string_view text);

// NumberToText(n) with "0" in front up to `width`; never cut (-5, 3 -> "0-5").
std::string ZeroPad(int32_t n, uint8_t width);
// Spaces after (PadRight) or before (PadLeft) up to `width`; a longer text is
// returned as it is.
std::string PadRight(std::string_view text, uint16_t width);
std::string PadLeft(std::string_view text, uint16_t width);
std::string RepeatChar(uint8_t count, char character);
// a-z to A-Z; every other byte, code page 437 letters too, unchanged.
std::string UpperCase(std::string_view text);

// One character, ASCII only: code page 437 letters are neither letters nor
// changed here, as in UpperCase.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// A space or a tab: what separates the numbers of a drop-file line.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char LowerChar(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// The same for a key or byte as the kit reads them.
constexpr bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
constexpr uint8_t UpperChar(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

// x limited to at most 32766.0, truncated toward zero, kept to 16 bits. A NaN
// gives 0 and values below the 32-bit range are held there rather than
// converted with undefined results.
int16_t RealToInt(double x);

}  // namespace common
