#pragma once
// Code page 437 as the PC's video ROM draws it: every byte has a glyph,
// 0x01-0x1F and 0x7F included (the door's console shows those glyphs; on the
// caller's line the same bytes are control characters).

#include <cstdint>
#include <string>
#include <string_view>

namespace harness {

// The glyph of a CP437 byte (0x00 and 0x20 are both a blank).
char32_t Cp437ToUnicode(uint8_t byte);

// The CP437 byte that shows `ch`, or -1 when the code page has none.
int UnicodeToCp437(char32_t ch);

// UTF-8 encoding of one code point.
std::string Utf8(char32_t ch);

// CP437 bytes to UTF-8, every byte as its glyph.
std::string Cp437ToUtf8(std::string_view bytes);

// UTF-8 text to CP437 bytes; a character without a CP437 byte becomes '?'.
// Lets a test write its expectations as readable text ("─┌█").
std::string Utf8ToCp437(std::string_view text);

// Decodes UTF-8 into code points; a malformed byte becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace harness
