#pragma once
// The number syntax of the drop files, the command line and the kit's number
// editor.

#include <cstdint>
#include <string_view>

namespace doorkit {

// Leading blanks (tabs too), a sign, decimal digits or "$" and hex digits.
// False when the text is not a number.
bool ParseLong(std::string_view text, int32_t& value);
// As ParseLong for "$" numbers; otherwise digits with an optional fraction
// and exponent, and no "inf", "nan" or hex floats.
bool ParseReal(std::string_view text, double& value);

}  // namespace doorkit
