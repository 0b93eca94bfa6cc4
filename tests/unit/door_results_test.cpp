// ResultLine: the bar, the percentage with one decimal and the vote count.

#include <gtest/gtest.h>

#include <string>

#include "data/config_record.h"
#include "door/results.h"
#include "door/text_output.h"

namespace {

// Readable markers replace the escape sequences, so a failure shows which colour is in the wrong
// place.
door::ColorSet Plain() {
  door::ColorSet c = door::BuildColors(data::ConfigRecord{});
  c.BorderColor = "{B}";
  c.HighlightColor = "{H}";
  c.HotkeyColor = "{K}";
  c.NormalColor = "{N}";
  return c;
}

// Builds the expected bar of 14 cells: \xDB is the full block and \xDD the left half block in
// CP437, with spaces for the rest.
std::string Blocks(int full, bool half) {
  std::string bar(static_cast<size_t>(full), '\xDB');
  if (half) bar += '\xDD';
  return bar + std::string(14 - bar.size(), ' ');
}

TEST(DoorResultLine, BarsPercentagesAndCounts) {
  struct Case {
    uint32_t count, total;
    int full;
    bool half;
    const char* percent;
    const char* votes;
  };
  // The bar is 14 * count / total, rounded down to half blocks, while the percentage is rounded to
  // nearest. So 65535 of 65536 gives 13.9998 blocks, drawn as 13 and a half, next to "100.0".
  const Case cases[] = {
      {0, 3, 0, false, "0.0", "0 Votes"},
      {1, 3, 4, true, "33.3", "1 Vote"},    // 14 / 3 = 4.67
      {2, 3, 9, false, "66.7", "2 Votes"},  // 28 / 3 = 9.33
      {3, 3, 14, false, "100.0", "3 Votes"},
      {1, 16, 0, true, "6.3", "1 Vote"},  // 6.25: the 5 rounds up; 0.875 blocks
      {1, 28, 0, true, "3.6", "1 Vote"},  // exactly half a block
      {500, 1000, 7, false, "50.0", "500 Votes"},
      {65535, 65536, 13, true, "100.0", "65535 Votes"},
      {1, 1000, 0, false, "0.1", "1 Vote"},
      {1, 2000, 0, false, "0.1", "1 Vote"},  // 0.05 rounds up
      {1, 2001, 0, false, "0.0", "1 Vote"},
  };
  door::ColorSet c = Plain();
  for (const Case& k : cases) {
    // The votes text is split at its space because the number and the word have different colours.
    std::string want = "{B}[{H}" + Blocks(k.full, k.half) + "{B}] {K}" + k.percent +
                       "{N}% {B}({K}" +
                       std::string(k.votes).substr(0, std::string(k.votes).find(' ')) + "{N}" +
                       std::string(k.votes).substr(std::string(k.votes).find(' ')) + "{B})";
    EXPECT_EQ(door::ResultLine(k.count, k.total, c), want) << k.count << " of " << k.total;
  }
}

}  // namespace
