// The results viewer's bars and lines.

#include "setup/results_viewer.h"

#include <gtest/gtest.h>

#include <string>

#include "setup_test_files.h"

namespace {

// Builds the ten-column bar an answer line should hold: `full` solid blocks, an optional half
// block, then spaces. Blocks(6, true) gives six \xDB, one \xDD and three spaces. The final resize
// also cuts, so a half block after ten full ones would be lost.
std::string Blocks(int full, bool half) {
  std::string bar(static_cast<size_t>(full), '\xDB');
  if (half) bar += '\xDD';
  bar.resize(10, ' ');
  return bar;
}

// Wraps the bar, percentage and count in the colour codes the viewer reads: |B border, |P
// highlight, |H hotkey, |N normal. Percentage and count come in as text, so rounding is checked
// literally.
std::string Line(const std::string& bar, const char* percent, const char* votes) {
  return "|B[|P" + bar + "|B] |H" + percent + "|N% |B(|H" + votes + "|B)";
}

struct BarCase {
  uint32_t votes, total;
  std::string want;
};

TEST(FormatResultBar, BarsPercentagesAndCounts) {
  // A block stands for ten percent, and a half block appears once the remainder reaches half a
  // block: 2 of 3 is 6.67 blocks, so six and a half, while 1 of 3 is 3.33, so just three. A total
  // of zero must give an empty bar and 0.0. The 64u * 65535u total is 64 answers at the largest
  // 16-bit count.
  const BarCase cases[] = {
      {1, 3, Line(Blocks(3, false), "33.3", "1")},
      {2, 3, Line(Blocks(6, true), "66.7", "2")},
      {0, 3, Line(Blocks(0, false), "0.0", "0")},
      {0, 0, "|B[|P          |B] |H0.0|N% |B(|H0|B)"},
      {7, 7, Line(Blocks(10, false), "100.0", "7")},
      {400, 1000, Line(Blocks(4, false), "40.0", "400")},
      {1, 2, Line(Blocks(5, false), "50.0", "1")},
      {1, 20, Line(Blocks(0, true), "5.0", "1")},  // b = 0.5 exactly: a half block
      {1, 21, Line(Blocks(0, false), "4.8", "1")},
      {1, 400, Line(Blocks(0, false), "0.3", "1")},  // 0.25 rounds up
      {65535, 64u * 65535u, Line(Blocks(0, false), "1.6", "65535")},
      {65535, 65535, Line(Blocks(10, false), "100.0", "65535")},
  };
  for (const BarCase& c : cases)
    EXPECT_EQ(setup::FormatResultBar(c.votes, c.total), c.want) << c.votes << "/" << c.total;
}

class ResultsViewerTest : public setuptest::SetupTest {};

TEST_F(ResultsViewerTest, ShowsEveryAnswerWithItsBarAndScrolls) {
  setuptest::AnswerFile answers;
  std::vector<int32_t> positions;
  std::vector<uint16_t> votes;
  for (int i = 1; i <= 15; ++i) {
    positions.push_back(answers.Add("answer " + std::to_string(i) + "|B"));
    // Only the first answer has a vote, so the last line shows an empty bar and 0.0%.
    votes.push_back(i == 1 ? 1 : 0);
  }
  datatest::WriteFileBytes("PLARK.ASW", answers.bytes);
  data::BoothRecord booth = setuptest::Booth("t", positions, votes);
  // The list shows ten rows, 7 to 16, so fifteen answers leave five to scroll, ending with answer
  // 6 on top and answer 15 at the bottom.
  console_.Script("vvvvvv");  // five scroll, the sixth has nothing more
  // Running out of scripted keys throws out of the viewer's key loop and leaves its screen
  // standing for the checks below.
  EXPECT_THROW(setup::ResultsViewer(State(), booth), setuptest::OutOfKeys);
  EXPECT_EQ(console_.Text(5, 7, 11), "answer 6|B ");  // "|" in an answer is shown as typed
  EXPECT_EQ(console_.Text(5, 16, 9), "answer 15");
  EXPECT_EQ(console_.Text(50, 16, 19), "[          ] 0.0% (");
  EXPECT_EQ(Screen().AttrAt(50, 16), State().config.BorderColor);
  // The bar's bracket is at column 50 and the bar fills 51 to 60, so the percentage starts at 63.
  EXPECT_EQ(Screen().AttrAt(63, 16), State().config.HotkeyColor);
  EXPECT_EQ(console_.Text(3, 17, 8), "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD");
}

TEST_F(ResultsViewerTest, AResultLineWiderThanTheListStopsAtItsEdge) {
  // 100.0 and a five-digit count make 72 characters for a 71-column area.
  State().config = setuptest::DistinctColours();
  setuptest::AnswerFile asw;
  int32_t a = asw.Add("all");
  datatest::WriteFileBytes("PLARK.ASW", asw.bytes);
  // The answer takes 45 columns from column 5, and the bar, percentage and count take 27 more,
  // which is one past the area's last column, 75.
  EXPECT_THROW(setup::ResultsViewer(State(), setuptest::Booth("tt", {a}, {12345})),
               setuptest::OutOfKeys);
  EXPECT_EQ(console_.Text(50, 7, 26),
            "[" + std::string(10, '\xDB') + "] 100.0% (12345");  // ")" dropped
  EXPECT_EQ(Screen().AttrAt(75, 7), State().config.HotkeyColor);
  EXPECT_EQ(Screen().CharAt(5, 8), ' ');  // nothing wrapped onto the next row
}

TEST_F(ResultsViewerTest, AMissingAnswerFileIsAnErrorBoxAndTheScreenComesBack) {
  const auto before = Screen().Video();
  // One key closes the error box, so this call returns normally with the screen restored.
  console_.Script("x");
  setup::ResultsViewer(State(), setuptest::Booth("t", {0}));
  EXPECT_EQ(Screen().Video(), before);
  EXPECT_EQ(console_.KeysLeft(), 0u);
  // With no key left the call throws while the box is still up, which lets its text be read.
  EXPECT_THROW(setup::ResultsViewer(State(), setuptest::Booth("t", {0})), setuptest::OutOfKeys);
  EXPECT_EQ(console_.Text(30, 11, 20), "No results available");
}

}  // namespace
