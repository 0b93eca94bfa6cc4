#include "tests/harness/cp437.h"

#include <unordered_map>

#include "host/cp437.h"

namespace harness {
namespace {

const std::unordered_map<char32_t, uint8_t>& ReverseTable() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<char32_t, uint8_t>;
    for (int b = 255; b >= 0; --b)
      (*t)[host::Cp437ToUnicode(static_cast<uint8_t>(b))] = static_cast<uint8_t>(b);
    (*t)[0x0020] = 0x20;  // 0x00 also draws a blank; a blank reads as 0x20
    // Look-alikes a terminal font may be given instead.
    (*t)[0x03B2] = 0xE1;  // beta for sharp s
    (*t)[0x03BC] = 0xE6;  // mu for micro sign
    (*t)[0x2211] = 0xE4;  // n-ary sum for capital sigma
    (*t)[0x2126] = 0xEA;  // ohm sign for omega
    (*t)[0x2205] = 0xED;  // empty set for phi
    (*t)[0x2208] = 0xEE;  // element of for epsilon
    return t;
  }();
  return *table;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return host::Cp437ToUnicode(byte); }

int UnicodeToCp437(char32_t ch) {
  const auto& table = ReverseTable();
  auto it = table.find(ch);
  return it == table.end() ? -1 : it->second;
}

std::string Utf8(char32_t ch) {
  std::string out;
  host::AppendUtf8(ch, out);
  return out;
}

std::string Cp437ToUtf8(std::string_view bytes) { return host::Cp437ToUtf8(bytes); }

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<uint8_t>(text[i]);
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    if (extra < 0 || (extra > 0 && i + static_cast<size_t>(extra) >= text.size())) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    char32_t ch = extra == 0 ? b : (b & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      auto c = static_cast<uint8_t>(text[i + k]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      ch = (ch << 6) | (c & 0x3F);
    }
    if (!ok) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += ch;
    i += extra + 1;
  }
  return out;
}

std::string Utf8ToCp437(std::string_view text) {
  std::string out;
  for (char32_t ch : DecodeUtf8(text)) {
    int b = UnicodeToCp437(ch);
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

}  // namespace harness
