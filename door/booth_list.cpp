#include "door/booth_list.h"

#include <string>

#include "common/text.h"
#include "data/data_cleanup.h"
#include "data/data_files.h"
#include "data/data_users.h"
#include "data/data_votes.h"
#include "door/door_app.h"
#include "door/profanity_filter.h"
#include "door/results.h"
#include "door/text_output.h"
#include "doorkit/escape_sequence.h"
#include "doorkit/kit.h"

namespace door {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr int kPageLines = 11;

// "More? (Y/n)" at the prompt line; false when the caller says N.
bool AskMore(Door& door) {
  door.out.ShowAt(4, 21, door.colors.NormalColor + "More? " + YesNo(door.colors));
  bool more = AskYesNo(door);
  door.out.ShowAt(4, 21, std::string(11, ' '));
  return more;
}

void ClearListRows(Door& door) {
  door.out.ShowText(kReset);
  for (int row = 9; row <= 19; ++row) {
    door.kit.MoveCursor(1, row);
    door.kit.ClearToEol();
  }
  door.kit.MoveCursor(1, 9);
}

// A one-second notice at the prompt line, then the frame put back under it.
void Notice(Door& door, std::string_view text, int frameDashes) {
  const ColorSet& c = door.colors;
  door.out.ShowAt(
      4, 21, std::string(kReset) + c.NormalColor + std::string(text) + c.BorderColor + " \xC3");
  Pause(door, 1000);
  door.out.ShowAt(4, 21,
                  c.BorderColor + std::string(12, ' ') + "\xC3" +
                      std::string(static_cast<size_t>(frameDashes), '\xC4'));
}

// Another node's cleanup may have moved the caller's record down since it
// was found; the caller's byte in Voted follows the record.
void RefreshCallerIndex(Door& door) {
  auto lock = data::LockUserFile(door.files.Users);
  data::FinishInterruptedCleanupHoldingUsers(door.files.Users, door.files.Booths);
  data::ResolveCallerLocked(door.files.Users, door.caller);
}

// Booth `record` with the caller's record number made current under the
// user file's lock, so the Voted byte read is the caller's own.
data::BoothRecord ReadBoothForCaller(Door& door, uint32_t record) {
  auto lock = data::LockUserFile(door.files.Users);
  data::FinishInterruptedCleanupHoldingUsers(door.files.Users, door.files.Booths);
  data::ResolveCallerLocked(door.files.Users, door.caller);
  return data::ReadBooth(door.files.Booths, record);
}

bool Listed(ListMode mode, const data::BoothRecord& booth, int32_t userIndex) {
  if (userIndex < 0 || userIndex >= data::kMaxUsers) return false;
  uint8_t voted = booth.Voted[static_cast<size_t>(userIndex)];
  return mode == ListMode::Vote ? voted == 0 : voted == 1;
}

// The bracketed answer and "Vote for this?", the last question before a vote counts.
bool ConfirmAnswer(Door& door, const std::string& text) {
  const ColorSet& c = door.colors;
  door.out.ShowText(kReset);
  std::string line = c.BorderColor + "[" + c.HighlightColor + text + c.BorderColor + "] \xC3";
  if (text.size() < 10) line += std::string(10, '\xC4');
  door.out.ShowAt(4, 21, line);
  door.out.ShowAt(2, 22,
                  c.BorderColor + "\xB4 " + c.NormalColor + "Vote for this? " + YesNo(c) +
                      c.NormalColor + "? " + c.BorderColor + "\xC3");
  bool yes = AskYesNo(door);
  door.out.ShowAt(2, 22, c.BorderColor + std::string(25, '\xC4'));
  return yes;
}

// What the vote found on disk when it could not be counted.
void VoteRefused(Door& door, data::VoteResult result) {
  switch (result) {
    case data::VoteResult::AlreadyVoted:
      Notice(door, "You have already voted on that topic!", 27);
      break;
    case data::VoteResult::NoRoom:
      Notice(door, "That topic has no room for another answer!", 32);
      break;
    default: Notice(door, "That topic is no longer there!", 20); break;
  }
}

}  // namespace

void VoteOnBooth(Door& door, uint32_t record) {
  const ColorSet& c = door.colors;
  TextOutput& out = door.out;
  doorkit::Kit& kit = door.kit;
  if (record >= data::BoothCount(door.files.Booths)) return;  // removed meanwhile

  // The booth, its topic and question.
  ReadBoothIntoBuffer(door, record);
  const data::BoothRecord seen = door.booth;
  const std::vector<std::string> answers = door.answers;
  out.ClearWorkArea();
  out.ShowText(kReset);
  BlankHeaders(door);
  out.ShowCentered(c.NormalColor + seen.Topic.Text(), 5);
  out.ShowCentered(c.NormalColor + seen.Question.Text(), 6);
  kit.MoveCursor(1, 9);

  // The answers, eleven lines a page, and "Other". A booth that holds
  // 64 answers has no room for another, so it is not offered there.
  const int count = static_cast<int>(answers.size());
  const bool other = seen.AllowNew == 1 && count < data::kAnswerSlots;
  bool cut = false;
  for (int k = 1; k <= count; ++k) {
    out.ShowLine(c.BorderColor + "[" + c.HighlightColor + TwoDigitNumber(k) + c.BorderColor + "] " +
                 c.NormalColor + answers[static_cast<size_t>(k - 1)]);
    bool lineFollows = k < count || other;
    if (k % kPageLines == 0 && lineFollows) {
      if (!AskMore(door)) {
        cut = true;
        break;
      }
      ClearListRows(door);
    }
  }
  const int otherNumber = count + 1;
  if (!cut && other)
    out.ShowLine(c.BorderColor + "[" + c.HighlightColor + TwoDigitNumber(otherNumber) +
                 c.BorderColor + "] " + c.NormalColor + "Other");

  // The choice.
  const int largest = other ? otherNumber : count;
  out.ShowAt(4, 21, c.NormalColor + "Select: " + c.InputBackColor + "  \b\b");
  int choice = common::TextToNumber(kit.InputNumber(common::NumberToText(largest), "0"));

  data::Vote vote{};
  if (other && choice == otherNumber) {
    // The caller's own answer.
    out.ShowText(kReset);
    BlankHeaders(door);
    out.ShowCentered(
        c.BorderColor + "[" + c.HighlightColor + seen.Question.Text() + c.BorderColor + "]", 5);
    out.ShowCentered(
        c.BorderColor + "[" + c.HighlightColor + "Enter New Vote Choice" + c.BorderColor + "]", 6);
    out.ShowAt(2, 21, c.BorderColor + "\xB4" + std::string(62, ' ') + "\xC3");
    kit.MoveCursor(4, 21);
    std::string typed = kit.InputLine(60, "");
    if (typed.empty()) return;
    std::string text = FilterText(typed, door.config.ProfanityFilter != 0);
    out.ShowText(kReset);
    out.ShowAt(1, 21, c.BorderColor + "\xDA\xB4\x1b[13C\xC3" + std::string(63, '\xC4') + "\xBF");
    out.ShowText(kReset);
    if (!ConfirmAnswer(door, text)) return;
    vote = data::AddOwnAnswer(door.files, door.caller, record, seen, text, &answers);
  } else {
    // An existing answer.
    if (choice < 1 || choice > count) return;
    if (!ConfirmAnswer(door, answers[static_cast<size_t>(choice - 1)])) {
      out.ShowAt(1, 21, PromptFrameLine(c));
      return;
    }
    vote = data::CountVote(door.files, door.caller, record, seen, choice, &answers);
  }
  if (vote.Result != data::VoteResult::Counted) {
    out.ShowAt(1, 21, PromptFrameLine(c));
    VoteRefused(door, vote.Result);
    out.ShowAt(1, 21, PromptFrameLine(c));
    return;
  }

  // The results.
  out.ShowAt(1, 21,
             c.BorderColor + "\xDA\xB4 " + c.HighlightColor + "Vote Results " + c.BorderColor +
                 "\xC3" + std::string(62, '\xC4') + "\xBF");
  ShowResults(door, vote.Record);
  out.ShowAt(1, 21, PromptFrameLine(c));
}

void BoothList(Door& door, ListMode mode) {
  const ColorSet& c = door.colors;
  TextOutput& out = door.out;
  doorkit::Kit& kit = door.kit;
  host::DosFile& booths = door.files.Booths;
  bool asked = false;
  bool allNew = false;

  for (;;) {
    // The headers.
    out.ClearWorkArea();
    int listed = 0;
    out.ShowText(kReset);
    BlankHeaders(door);
    if (mode == ListMode::Vote)
      out.ShowCentered(c.UpperColor + "V" + c.LowerColor + "oting", 5);
    else
      out.ShowCentered(
          c.UpperColor + "V" + c.LowerColor + "iew " + c.UpperColor + "R" + c.LowerColor + "esults",
          5);
    out.ShowCentered(c.UpperColor + "A" + c.LowerColor + "vailable " + c.UpperColor + "T" +
                         c.LowerColor + "opics" + c.SymbolColor + ":",
                     6);
    out.ShowText(c.NormalColor);
    kit.MoveCursor(1, 9);
    RefreshCallerIndex(door);

    // The booths that concern the caller, eleven a page. Booths added during
    // the pass are not listed; booths the setup deletes meanwhile end it early.
    const uint32_t total = data::BoothCount(booths);
    data::BoothScan scan(booths);
    data::BoothRecord listedBooth;
    for (uint32_t record = 0; record < total && scan.Read(record, listedBooth); ++record) {
      if (!Listed(mode, listedBooth, door.caller.UserIndex)) continue;
      ++listed;
      out.ShowLine(c.BorderColor + "[" + c.HighlightColor +
                   TwoDigitNumber(static_cast<int32_t>(record + 1)) + c.BorderColor + "] " +
                   c.NormalColor + listedBooth.Topic.Text());
      if (listed % kPageLines == 0) {
        if (!AskMore(door)) break;
        ClearListRows(door);
        scan.Forget();  // the caller may have taken minutes
      }
    }

    // Nothing to list.
    if (listed == 0) {
      out.ShowAt(
          4, 21,
          std::string(kReset) + c.NormalColor +
              (mode == ListMode::Vote ? "There are no new booths to vote on.  Press any key..."
                                      : "You have not voted on any booths.  Press any key...") +
              c.BorderColor + " \xC3");
      doorkit::WaitForAnyKey(kit);
      out.ShowAt(4, 21, c.BorderColor + std::string(12, ' ') + "\xC3" + std::string(43, '\xC4'));
      return;
    }

    // The choice.
    bool yes = false;
    if (mode == ListMode::Vote && !asked) {
      out.ShowAt(4, 21, c.NormalColor + "Vote on all new topics? " + YesNo(c) + " \xC3");
      yes = AskYesNo(door);
      out.ShowAt(4, 21, c.BorderColor + std::string(12, ' ') + "\xC3" + std::string(20, '\xC4'));
    }
    int32_t chosen = 0;
    if (yes) {
      allNew = true;
    } else {
      asked = true;
      for (;;) {
        out.ShowAt(4, 21, c.NormalColor + "Select: " + c.InputBackColor + "   \b\b\b");
        const uint32_t count = data::BoothCount(booths);
        chosen = common::TextToLong(
            kit.InputNumber(common::NumberToText(static_cast<int32_t>(count)), "0"));
        if (chosen < 1) return;
        // Another node may have deleted booths since the prompt was put.
        if (static_cast<uint32_t>(chosen) > data::BoothCount(booths)) continue;
        data::BoothRecord booth = ReadBoothForCaller(door, static_cast<uint32_t>(chosen - 1));
        if (Listed(mode, booth, door.caller.UserIndex)) break;
        Notice(door,
               mode == ListMode::Vote ? "You have already voted on that topic!"
                                      : "You have not voted on that topic yet!",
               27);
      }
    }

    // Act.
    if (allNew) {
      // The Voted byte is read as each booth is reached, so booths created
      // meanwhile are included.
      for (uint32_t record = 0; record < data::BoothCount(booths); ++record) {
        data::BoothRecord booth = ReadBoothForCaller(door, record);
        if (Listed(ListMode::Vote, booth, door.caller.UserIndex)) VoteOnBooth(door, record);
      }
      return;
    }
    if (mode == ListMode::Results)
      ShowResults(door, static_cast<uint32_t>(chosen - 1));
    else
      VoteOnBooth(door, static_cast<uint32_t>(chosen - 1));
  }
}

}  // namespace door
