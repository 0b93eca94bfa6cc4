#pragma once
// Code page 437, the PC's character set, and Unicode.

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The glyph the PC shows for a byte in text mode, control codes included
// (1 is a smiling face, 0 and 255 look blank).
char32_t Cp437ToUnicode(uint8_t ch);

// The byte whose glyph is `codePoint`, or -1 when CP437 has none. Code
// points below 32 and 127 map to themselves, so control keys stay keys.
int UnicodeToCp437(char32_t codePoint);

void AppendUtf8(char32_t codePoint, std::string& out);

// CP437 bytes as UTF-8 text of their glyphs.
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace host
