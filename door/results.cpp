#include "door/results.h"

#include <algorithm>
#include <string>

#include "common/text.h"
#include "data/data_files.h"
#include "door/door_app.h"
#include "door/text_output.h"
#include "doorkit/escape_sequence.h"
#include "doorkit/kit.h"
#include "host/text_screen.h"

namespace door {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr int kBarWidth = 14;
constexpr size_t kAnswerWidth = 40;
constexpr int kPageLines = 11;

// An answer's line must end before column 80: a character there moves a PC
// screen (and an ANSI.SYS caller) to the next row at once, and the line end
// after it would leave a blank row, pushing the page past row 19. Only a
// count of 100 or more at 100.0%, or of 1000 or more, comes that far; the
// characters past column 79 are dropped, colour sequences kept.
constexpr size_t kResultPartWidth = 79 - 5 - kAnswerWidth;

std::string CutToVisible(const std::string& text, size_t width) {
  std::string out;
  size_t visible = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b') {
      size_t end = text.find('m', i);
      if (end == std::string::npos) end = text.size() - 1;
      out.append(text, i, end - i + 1);
      i = end;
      continue;
    }
    if (visible == width) continue;
    out += text[i];
    ++visible;
  }
  return out;
}

void EnterPrompt(Door& door) {
  const ColorSet& c = door.colors;
  door.out.ShowAt(71, 21,
                  c.BorderColor + "\xB4 " + c.NormalColor + "enter" + c.BorderColor + " \xC3");
  doorkit::WaitForAnyKey(door.kit);
  door.out.ShowAt(71, 21, c.BorderColor + std::string(9, '\xC4'));
}

}  // namespace

// count x 100 / total and count x 14 / total are worked out in whole
// hundredths and fourteenths, exact for every count, so a tie such as 6.25
// rounds up as the rule says, not as binary floating point happens to.
std::string PercentText(uint32_t count, uint32_t total) {
  uint64_t hundredths = static_cast<uint64_t>(count) * 10000 / total;
  uint64_t tenths = hundredths / 10 + (hundredths % 10 >= 5 ? 1 : 0);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string ResultLine(uint32_t count, uint32_t total, const ColorSet& c) {
  uint64_t scaled = static_cast<uint64_t>(count) * kBarWidth;
  uint64_t whole = scaled / total;
  bool half = 2 * (scaled % total) >= total;
  std::string bar;
  if (whole >= kBarWidth) {
    bar.assign(kBarWidth, '\xDB');
  } else {
    bar.assign(static_cast<size_t>(whole), '\xDB');
    if (half) bar += '\xDD';
  }
  return c.BorderColor + "[" + c.HighlightColor + common::PadRight(bar, kBarWidth) + c.BorderColor +
         "] " + c.HotkeyColor + PercentText(count, total) + c.NormalColor + "% " + c.BorderColor +
         "(" + c.HotkeyColor + std::to_string(count) + c.NormalColor + " Vote" +
         (count == 1 ? "" : "s") + c.BorderColor + ")";
}

void ShowResults(Door& door, uint32_t record) {
  const ColorSet& c = door.colors;
  TextOutput& out = door.out;
  doorkit::Kit& kit = door.kit;

  out.ClearWorkArea();
  ReadBoothIntoBuffer(door, record);
  const data::BoothRecord& booth = door.booth;
  out.ShowAt(4, 21,
             c.NormalColor + "Topic " + common::ZeroPad(static_cast<int32_t>(record + 1), 5) + " ");
  BlankHeaders(door);
  out.ShowCentered(c.NormalColor + booth.Topic.Text(), 5);
  out.ShowCentered(c.NormalColor + booth.Question.Text(), 6);

  // The sum is kept in 32 bits: 64 counts of up to 65535 would wrap 16.
  const int answers = static_cast<int>(door.answers.size());
  uint32_t total = 0;
  uint16_t most = 0;
  for (int k = 1; k <= answers; ++k) total += booth.VoteCount[static_cast<size_t>(k - 1)];
  for (int k = 1; k <= answers; ++k)
    most = std::max(most, booth.VoteCount[static_cast<size_t>(k - 1)]);

  kit.MoveCursor(1, 9);
  int base = 0;
  for (int k = 1; k <= answers; ++k) {
    const uint16_t count = booth.VoteCount[static_cast<size_t>(k - 1)];
    std::string text = door.answers[static_cast<size_t>(k - 1)].substr(0, kAnswerWidth);
    out.ShowText(c.BorderColor + "[" + c.HighlightColor + TwoDigitNumber(k) + c.BorderColor + "] " +
                 c.NormalColor);
    if (count == most) {
      out.ShowText("\x1b[5m");
      // The local emulation would blink only with the next colour code.
      host::TextScreen& screen = kit.Screen();
      screen.SetAttribute(static_cast<uint8_t>(screen.Attribute() | 0x80));
    }
    size_t visible = StripCodes(text, kit.Info.UserName).size();
    out.ShowText(text + std::string(visible < kAnswerWidth ? kAnswerWidth - visible : 0, ' '));
    out.ShowText(kReset);
    if (total > 0) {
      out.ShowLine(CutToVisible(ResultLine(count, total, c), kResultPartWidth));
    } else {
      out.ShowLine(c.BorderColor + "[" + std::string(kBarWidth, ' ') + "] " + c.HotkeyColor +
                   "0.0" + c.NormalColor + "% " + c.BorderColor + "(" + c.HotkeyColor + "0" +
                   c.NormalColor + " Votes" + c.BorderColor + ")");
    }
    if (k - base == kPageLines && k < answers) {
      EnterPrompt(door);
      out.ClearWorkArea();
      kit.MoveCursor(1, 9);
      base = k;
    }
  }
  EnterPrompt(door);
  out.ShowAt(4, 21, c.NormalColor + "Select: " + c.InputBackColor + "   \b\b\b");
}

}  // namespace door
