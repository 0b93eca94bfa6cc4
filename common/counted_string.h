#pragma once
// A DOS counted string field of N characters as it lies in a record: one
// length byte, then N character bytes of which the first `length` count.
// The length byte and the padding after the text are kept as read, so an
// unchanged record is written back byte for byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace common {

template <size_t N>
struct CountedString {
  static_assert(N >= 1 && N <= 255, "a length byte counts at most 255");
  static constexpr size_t kBytes = N + 1;

  uint8_t length = 0;              // as read; may exceed N in a damaged file
  std::array<uint8_t, N> chars{};  // text, then padding

  // The number of characters that count: the length byte, but never more
  // than the field holds.
  size_t Length() const { return length <= N ? length : N; }
  std::string Text() const {
    return std::string(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(Length()));
  }
  // The text cut to N characters; the padding past it stays as it was.
  void Set(std::string_view text) {
    size_t n = text.size() < N ? text.size() : N;
    for (size_t i = 0; i < n; ++i) chars[i] = static_cast<uint8_t>(text[i]);
    length = static_cast<uint8_t>(n);
  }

  // From and to exactly kBytes bytes.
  void Decode(const uint8_t* bytes) {
    length = bytes[0];
    for (size_t i = 0; i < N; ++i) chars[i] = bytes[1 + i];
  }
  void Encode(uint8_t* bytes) const {
    bytes[0] = length;
    for (size_t i = 0; i < N; ++i) bytes[1 + i] = chars[i];
  }
  // The same on a span: only its first kBytes bytes are used; a shorter span
  // is read as far as it goes (the rest counts as 0) and written as far as
  // it goes, never past its end.
  void Decode(std::span<const uint8_t> bytes) {
    length = bytes.empty() ? 0 : bytes[0];
    for (size_t i = 0; i < N; ++i) chars[i] = 1 + i < bytes.size() ? bytes[1 + i] : 0;
  }
  void Encode(std::span<uint8_t> bytes) const {
    if (bytes.empty()) return;
    bytes[0] = length;
    for (size_t i = 0; i < N && 1 + i < bytes.size(); ++i) bytes[1 + i] = chars[i];
  }

  bool operator==(const CountedString&) const = default;
};

}  // namespace common
