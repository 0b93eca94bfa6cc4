/*
 * Parses text into a 32-bit integer or a double. ParseReal passes "$" numbers on to ParseLong and
 * checks the form of the others by hand before it converts them. Both write the caller's variable
 * only on success, so a failed parse leaves the old value in place.
 */
#include "doorkit/numbers.h"

#include <charconv>
#include <system_error>

#include "common/text.h"

namespace doorkit {

using common::IsBlank;
using common::IsDigit;

bool ParseLong(std::string_view text, int32_t& value) {
  // Drop files may indent with tabs as well as spaces; the rest is the
  // shared number syntax.
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  int32_t parsed = 0;
  if (!common::ParseNumber(text.substr(i), parsed)) return false;
  value = parsed;
  return true;
}

bool ParseReal(std::string_view text, double& value) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  std::string_view rest = text.substr(i);
  if (!rest.empty() && rest[0] == '$') {
    int32_t whole = 0;
    if (!ParseLong(rest, whole)) return false;
    value = whole;
    return true;
  }
  // Checked by hand first: from_chars alone would take "inf" and "nan".
  size_t j = 0;
  if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
  size_t digits = 0;
  while (j < rest.size() && IsDigit(rest[j])) ++j, ++digits;
  if (j < rest.size() && rest[j] == '.') {
    ++j;
    while (j < rest.size() && IsDigit(rest[j])) ++j, ++digits;
  }
  // Digits on both sides of the point count together: "5." and ".5" pass, while "", "-" and "."
  // fail. Past this line the text is not empty, so number[0] below exists.
  if (digits == 0) return false;
  if (j < rest.size() && (rest[j] == 'e' || rest[j] == 'E')) {
    ++j;
    if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < rest.size() && IsDigit(rest[j])) ++j, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (j != rest.size()) return false;
  std::string_view number = rest;
  // from_chars takes a leading minus but no plus.
  if (number[0] == '+') number.remove_prefix(1);
  double parsed = 0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), parsed);
  // Good form is not enough: "1e999" overflows a double and fails here.
  if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return false;
  value = parsed;
  return true;
}

}  // namespace doorkit
