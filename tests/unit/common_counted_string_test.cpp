/*
 * Checks a text field stored as a length byte and a fixed number of characters: decoding and
 * encoding must give back the bytes as read, the unused ones after the text included, and no
 * length or span may lead past the field.
 */
#include "common/counted_string.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

TEST(CountedString, KeepsLengthAndPaddingAsRead) {
  const std::array<uint8_t, 6> bytes = {3, 'a', 'b', 'c', 0xEE, 0x7F};
  common::CountedString<5> s;
  s.Decode(bytes.data());
  EXPECT_EQ(s.Text(), "abc");
  std::array<uint8_t, 6> out{};
  s.Encode(out.data());
  EXPECT_EQ(out, bytes);

  s.Set("xy");  // a shorter text leaves the old bytes after it
  s.Encode(out.data());
  EXPECT_EQ(out, (std::array<uint8_t, 6>{2, 'x', 'y', 'c', 0xEE, 0x7F}));
}

TEST(CountedString, ALengthPastTheFieldReadsOnlyTheField) {
  // Length() is held at 3, but the stored 200 itself is kept and written back.
  const std::array<uint8_t, 4> bytes = {200, 'a', 'b', 'c'};
  common::CountedString<3> s;
  s.Decode(bytes.data());
  EXPECT_EQ(s.Length(), 3u);
  EXPECT_EQ(s.Text(), "abc");
  std::array<uint8_t, 4> out{};
  s.Encode(out.data());
  EXPECT_EQ(out, bytes);  // unchanged, still byte for byte
}

TEST(CountedString, SetCutsToTheField) {
  common::CountedString<30> s;
  s.Set("a caller whose name is longer than thirty");
  EXPECT_EQ(s.Text(), "a caller whose name is longer ");
  EXPECT_EQ(s.length, 30);
  s.Set("");
  EXPECT_EQ(s.Text(), "");
}

TEST(CountedString, SpansShorterThanTheFieldAreNeverOverrun) {
  std::array<uint8_t, 3> small = {2, 'h', 'i'};
  common::CountedString<10> s;
  s.Decode(std::span<const uint8_t>(small));
  EXPECT_EQ(s.Text(), "hi");
  // Two bytes hold the length and one character, so the length still says 2.
  std::array<uint8_t, 2> out = {9, 9};
  s.Encode(std::span<uint8_t>(out));
  EXPECT_EQ(out, (std::array<uint8_t, 2>{2, 'h'}));
}

}  // namespace
