/*
 * Turns vote counts into text bars and shows them in a scrolling list of ten rows. The viewer
 * saves the screen, reads all answers into memory, closes the file and only then adds up shares
 * and draws, since each bar needs the total of the whole booth. Scrolling moves the window's lines
 * and draws just the row that came free.
 */
#include "setup/results_viewer.h"

#include <string>
#include <vector>

#include "common/text.h"
#include "data/data_files.h"
#include "host/dos_file.h"
#include "setup/windows.h"

namespace setup {

namespace {

constexpr size_t kAnswerWidth = 45;
constexpr int kRows = 10;

struct ResultLine {
  std::string answer;  // shown as it is: an answer may hold "|"
  std::string bar;     // with colour codes
};

}  // namespace

// Gives each tenth of the total a full block and rounds the percentage to one decimal by adding
// half the divisor. For 2 votes of 3: 20 / 3 gives 6 blocks, the remainder 2 doubled is 4 >= 3 and
// adds the half block, and (4000 + 3) / 6 = 667 reads 66.7. Votes must not exceed the total, or
// the bar outgrows its ten characters. A total of 0 has its own text because nothing can be
// divided by it.
std::string FormatResultBar(uint32_t votes, uint32_t total) {
  if (total == 0) return "|B[|P          |B] |H0.0|N% |B(|H0|B)";
  // In 64 bits the products below cannot overflow for any 32-bit counts.
  const uint64_t v = votes, t = total;
  // Whole-number arithmetic, so 66.65 rounds up and a half block appears
  // exactly at b - trunc(b) >= 0.5.
  uint64_t full = v * 10 / t;
  bool half = (v * 10 % t) * 2 >= t;
  uint64_t tenths = (v * 2000 + t) / (2 * t);
  std::string bar(static_cast<size_t>(full), '\xDB');
  if (half) bar += '\xDD';
  std::string percent = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
  return "|B[|P" + common::PadRight(bar, 10) + "|B] |H" + percent + "|N% |B(|H" +
         std::to_string(votes) + "|B)";
}

void ResultsViewer(SetupState& state, const data::BoothRecord& shown) {
  host::TextScreen& s = state.screen;
  const data::ConfigRecord& c = state.config;
  const data::BoothRecord booth = shown;  // a private copy
  state.slots.SaveScreen(kResultsSlot);
  FullScreen(s);
  DrawCaptionLine(state, "\x19/\x18 Scroll", 17);
  // Ten rows high, the same as kRows; from here on rows and columns count from the window's
  // corner.
  s.SetWindow(5, 7, 75, 16);
  s.ClearWindow();  // in the caption line's frame colour, as it stands
  SetColor(s, c.NormalColor);
  // The number of the answer in the first row, counted from 1, while the lines vector counts from
  // 0.
  size_t top = 1;

  host::DosFile answers;
  if (!OpenOrShowMissing(state, answers, data::kAnswerFileName, 1, "No results available",
                         kResultsSlot))
    return;
  std::vector<ResultLine> lines;
  uint32_t total = 0;
  const auto count = static_cast<size_t>(data::AnswerCount(booth));
  for (size_t j = 0; j < count; ++j) {
    lines.push_back({data::ReadAnswer(answers, booth.AnswerPos[j]), ""});
    total += booth.VoteCount[j];
  }
  answers.Close();
  for (size_t j = 0; j < lines.size(); ++j) {
    // Cut and padded to one width so that all bars start in the same column.
    lines[j].answer = common::PadRight(lines[j].answer.substr(0, kAnswerWidth), kAnswerWidth);
    lines[j].bar = FormatResultBar(booth.VoteCount[j], total);
  }

  auto draw = [&](size_t index, int row) {
    SetColor(s, c.NormalColor);
    s.GotoXY(1, row);
    WriteClipped(s, lines[index].answer);
    WritePipeText(state, lines[index].bar);
  };
  for (size_t i = 0; i < lines.size() && i < kRows; ++i) draw(i, static_cast<int>(i) + 1);

  for (;;) {
    uint8_t key = GetKeyWithHelp(state, "RESULTS");
    if (key == 27) break;
    if (key != 0) continue;
    uint8_t scan = state.keys.ReadKey();
    // Goes on while an answer lies below the last row. With 12 answers top stops at 3, showing
    // 3-12.
    if (scan == host::scan::Down && top + kRows <= lines.size()) {
      ++top;
      s.GotoXY(1, 1);
      s.DeleteLine();
      // After the step the last row holds answer top + 9, which is index top + 8.
      draw(top + kRows - 2, kRows);
    } else if (scan == host::scan::Up && top > 1) {
      --top;
      s.GotoXY(1, 1);
      s.InsertLine();
      draw(top - 1, 1);
    }
  }
  state.slots.RestoreScreen(kResultsSlot);
}

}  // namespace setup
