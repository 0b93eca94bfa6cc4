/*
 * Leads the caller through a chain of prompts and collects the answers in the door's shared
 * buffer, door.booth and door.answers. The booth limit is tested before that buffer is reset, so a
 * refused caller leaves it as it was. Leaving later, by an empty topic or question or by N at the
 * end, drops the new booth but leaves its texts in the buffer. A single call to data::AddBooth
 * hands over both parts.
 */
#include "door/create_booth.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/text.h"
#include "data/data_files.h"
#include "door/door_app.h"
#include "door/profanity_filter.h"
#include "door/text_output.h"
#include "doorkit/kit.h"

namespace door {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

// The 60-character input field on the prompt line, then the text typed there.
std::string InputOnPromptLine(Door& door) {
  // The 62 blanks cover columns 3 to 64; typing starts at column 4, so 60 characters end at column
  // 63 with a blank on either side.
  door.out.ShowAt(2, 21, door.colors.BorderColor + "\xB4" + std::string(62, ' ') + "\xC3");
  door.kit.MoveCursor(4, 21);
  return door.kit.InputLine(60, "");
}

}  // namespace

void CreateBooth(Door& door) {
  const ColorSet& c = door.colors;
  TextOutput& out = door.out;
  doorkit::Kit& kit = door.kit;
  const data::ConfigRecord& config = door.config;
  const bool filter = config.ProfanityFilter != 0;

  // The limit on booths.
  if (static_cast<int64_t>(data::BoothCount(door.files.Booths)) >= config.MaxBooths) {
    out.ShowAt(2, 21,
               c.BorderColor + "\xB4 " + c.NormalColor + "Sorry, the SysOp has set a maximum of " +
                   common::NumberToText(config.MaxBooths) + " booths" + c.BorderColor + " \xC3");
    Pause(door, 2200);
    return;
  }

  // A fresh booth in the buffer.
  door.booth = data::BoothRecord{};
  // The buffer may still hold the answers of a booth read earlier, which would otherwise be saved
  // with this one.
  door.answers.clear();
  data::BoothRecord& booth = door.booth;
  booth.Creator.Set(std::string_view(kit.Info.UserName).substr(0, 30));

  // Topic and question.
  out.ClearWorkArea();
  out.ShowText(kReset);
  BlankHeaders(door);
  out.ShowCentered(c.NormalColor + "Creating New Vote Booth", 5);
  out.ShowCentered(c.BorderColor + "[" + c.HighlightColor + "Enter Topic" + c.BorderColor + "]", 6);
  std::string topic = InputOnPromptLine(door);
  if (topic.empty()) return;
  booth.Topic.Set(FilterText(topic, filter));

  out.ShowCentered(std::string(74, ' '), 6);
  out.ShowCentered(c.BorderColor + "[" + c.HighlightColor + "Enter Question" + c.BorderColor + "]",
                   6);
  std::string question = InputOnPromptLine(door);
  if (question.empty()) return;
  booth.Question.Set(FilterText(question, filter));

  // The prompt frame back, the booth's texts as headers.
  out.ShowText(kReset);
  // The cursor-forward code skips columns 3 to 15 without blanking them; 2 + 13 + 1 + 63 + 1 fills
  // the 80 columns.
  out.ShowAt(1, 21, c.BorderColor + "\xDA\xB4\x1b[13C\xC3" + std::string(63, '\xC4') + "\xBF");
  out.ShowText(kReset);
  kit.MoveCursor(4, 21);
  BlankHeaders(door);
  out.ShowCentered(c.NormalColor + booth.Topic.Text(), 5);
  out.ShowCentered(c.NormalColor + booth.Question.Text(), 6);

  // The answers, eleven a page. A booth holds at most 64, whatever the
  // configuration says; the answer that breaks the limit is never kept.
  const int maxAnswers = std::min<int>(config.MaxAnswers, data::kAnswerSlots);
  std::vector<std::string>& answers = door.answers;
  int i = 0;
  int base = 0;
  for (;;) {
    ++i;
    // Answer 12 makes base 11 and so lands on row 12 - 11 + 8 = 9, the top of a new page; answer
    // 23 does the same with base 22.
    if (i - base == 12) {
      base = i - 1;
      out.ClearWorkArea();
    }
    out.ShowAt(4, 21,
               c.NormalColor + "Enter Possible Answer #" + c.HotkeyColor + TwoDigitNumber(i) +
                   c.BorderColor + " \xC3");
    const int row = i - base + 8;
    out.ShowAt(1, row,
               c.BorderColor + "[" + c.HighlightColor + TwoDigitNumber(i) + c.BorderColor + "] ");
    std::string typed = kit.InputLine(60, "");
    out.ShowText(kReset);
    std::string answer = typed.empty() ? std::string() : FilterText(typed, filter);
    // The row is redrawn with the filtered text, and the erase-to-end code removes what is left of
    // a longer typed one.
    out.ShowAt(1, row,
               std::string(kReset) + c.BorderColor + "[" + c.HighlightColor + TwoDigitNumber(i) +
                   c.BorderColor + "] \x1b[K" + c.NormalColor + answer);
    if (typed.empty()) break;
    // The prompt past the limit is still shown, so an empty line there ends the list without the
    // notice.
    if (i > maxAnswers) {
      out.ShowAt(2, 21,
                 c.BorderColor + "\xB4 " + c.NormalColor + "Sorry, the SysOp allows at most " +
                     common::NumberToText(maxAnswers) + " answers per booth" + c.BorderColor +
                     " \xC3");
      Pause(door, 2200);
      out.ShowAt(1, 21, PromptFrameLine(c));
      break;
    }
    answers.push_back(answer);
  }
  const int count = static_cast<int>(answers.size());

  // "Other".
  if (count > 1 && count != maxAnswers) {
    out.ShowAt(4, 21,
               c.NormalColor + "Allow users to add their own responses (\"Other\")? " + YesNo(c) +
                   " \xC3" + std::string(15, '\xC4'));
    booth.AllowNew = AskYesNo(door) ? 1 : 0;
  } else {
    // With no answer or just one, "Other" is switched on unasked, so that voters have something to
    // choose.
    booth.AllowNew = 1;
  }
  // This overrides the branch above: with a limit of 1 and one answer, AllowNew goes from 1 back
  // to 0.
  if (count == maxAnswers) booth.AllowNew = 0;

  // "Save?": the answers first, then the booth that points at them.
  out.ShowAt(4, 21, c.NormalColor + "Save? " + YesNo(c) + " \xC3" + std::string(45, '\xC4'));
  if (!AskYesNo(door)) {
    out.ShowAt(4, 21, c.NormalColor + "Discarded. ");
    Pause(door, 1000);
    return;
  }
  data::AddBooth(door.files, booth, answers);
  out.ShowAt(4, 21, c.NormalColor + "Topic Added");
  Pause(door, 1200);
}

}  // namespace door
