// Packing killed at each point between its steps: the next program to open
// the files finds every booth's answers as they read before packing (or as
// packing left them when it got through), and no leftover beside the files.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "data/data_pack.h"
#include "data/data_users.h"
#include "data/data_votes.h"
#include "data_test_dir.h"

namespace {

using datatest::Bytes;
using datatest::ReadFileBytes;
using datatest::WriteFileBytes;

using Texts = std::vector<std::vector<std::string>>;

// Booths whose answers are spread among replaced ones, so packing moves them.
void MakeNode() {
  Bytes answers;
  auto add = [&](const std::string& text) {
    const auto at = static_cast<int32_t>(answers.size());
    answers.push_back(static_cast<uint8_t>(text.size()));
    answers.insert(answers.end(), text.begin(), text.end());
    return at;
  };
  Bytes booths;
  for (int b = 0; b < 4; ++b) {
    std::vector<int32_t> positions;
    for (int j = 0; j < 3; ++j) {
      add("old " + std::to_string(b) + "." + std::to_string(j));
      positions.push_back(add("Answer " + std::to_string(b) + "." + std::to_string(j)));
    }
    datatest::Append(booths, datatest::EncodeBooth(
                                 datatest::MakeBooth("Booth " + std::to_string(b), positions)));
  }
  WriteFileBytes("PLARK.ASW", answers);
  WriteFileBytes("PLARK.DAT", booths);
  WriteFileBytes("PLARK.USR", datatest::EncodeUser("Anna Smith", 0));
}

// Opens the three files as they are, without finishing anything.
void OpenAsTheyAre(data::DataFiles& files) {
  data::OpenOrCreate(files.Booths, data::kBoothFileName, data::BoothRecord::kSize);
  data::OpenOrCreate(files.Answers, data::kAnswerFileName, 1);
  data::OpenOrCreate(files.Users, data::kUserFileName, data::UserRecord::kSize);
}

Texts ReadTexts(data::DataFiles& files) {
  Texts texts;
  for (uint32_t r = 0; r < data::BoothCount(files.Booths); ++r)
    texts.push_back(data::ReadBoothAndAnswers(files, r).Answers);
  return texts;
}

// What the next door start reads.
Texts TextsAtNextStart() {
  data::DataFiles files;
  data::OpenDataFiles(files);
  return ReadTexts(files);
}

// Packs in a child killed at `step`; true when it died there.
bool PackKilledAt(data::PackStep step, int after = 0) {
  return datatest::KilledAt(step, after, data::SetPackStepHook, [] {
    data::DataFiles files;
    OpenAsTheyAre(files);
    data::PackAnswers(files.Booths, files.Answers);
  });
}

void ExpectNoLeftovers() {
  for (const char* name : {"PLARK.A$W", "PLARK.PK$"})
    EXPECT_FALSE(std::filesystem::exists(name)) << name;
}

class PackKillTest : public datatest::DataDir {};

TEST_F(PackKillTest, EveryBoothReadsAsBeforeAfterAKillAtAnyStep) {
  struct Case {
    const char* name;
    data::PackStep step;
    int after;
  };
  const Case cases[] = {
      {"new answer file written", data::PackStep::AnswersWritten, 0},
      {"journal written", data::PackStep::JournalWritten, 0},
      {"first booth updated", data::PackStep::BoothUpdated, 0},
      {"third booth updated", data::PackStep::BoothUpdated, 2},
      {"all booths updated", data::PackStep::BoothsUpdated, 0},
      {"renamed", data::PackStep::Renamed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeNode();
    const Bytes answersBefore = ReadFileBytes("PLARK.ASW");
    Texts before;
    {
      data::DataFiles files;
      OpenAsTheyAre(files);
      before = ReadTexts(files);
    }
    ASSERT_TRUE(PackKilledAt(c.step, c.after));
    EXPECT_EQ(TextsAtNextStart(), before);
    ExpectNoLeftovers();
    // Killed after the rename, the packing stands; before it, nothing changed.
    if (c.step == data::PackStep::Renamed)
      EXPECT_LT(ReadFileBytes("PLARK.ASW").size(), answersBefore.size());
    else
      EXPECT_EQ(ReadFileBytes("PLARK.ASW"), answersBefore);
    // And the next packing goes through.
    {
      data::DataFiles files;
      data::OpenDataFiles(files);
      data::PackAnswers(files.Booths, files.Answers);
    }
    EXPECT_EQ(TextsAtNextStart(), before);
    ExpectNoLeftovers();
  }
}

// A door still running when packing was killed may add an "Other" answer to
// a booth packing had already pointed into the new file: undoing the
// packing keeps it.
TEST_F(PackKillTest, AnAnswerAddedAfterTheKillStays) {
  MakeNode();
  Texts before;
  {
    data::DataFiles files;
    OpenAsTheyAre(files);
    before = ReadTexts(files);
  }
  ASSERT_TRUE(PackKilledAt(data::PackStep::BoothsUpdated));
  {
    data::DataFiles files;
    OpenAsTheyAre(files);
    data::Caller caller;
    caller.User.Name.Set("Anna Smith");
    caller.UserIndex = 0;
    const data::BoothRecord seen = data::ReadBooth(files.Booths, 1);
    EXPECT_EQ(data::AddOwnAnswer(files, caller, 1, seen, "Mine").Result, data::VoteResult::Counted);
  }
  before[1].push_back("Mine");
  EXPECT_EQ(TextsAtNextStart(), before);
  ExpectNoLeftovers();
}

// A journal cut short by the kill is no journal: no booth was touched yet.
TEST_F(PackKillTest, AJournalCutShortIsDropped) {
  MakeNode();
  const Bytes booths = ReadFileBytes("PLARK.DAT"), answers = ReadFileBytes("PLARK.ASW");
  ASSERT_TRUE(PackKilledAt(data::PackStep::JournalWritten));
  Bytes journal = ReadFileBytes("PLARK.PK$");
  ASSERT_GT(journal.size(), 20u);
  journal.resize(journal.size() - 7);
  WriteFileBytes("PLARK.PK$", journal);
  data::DataFiles files;
  data::OpenDataFiles(files);
  EXPECT_EQ(ReadFileBytes("PLARK.DAT"), booths);
  EXPECT_EQ(ReadFileBytes("PLARK.ASW"), answers);
  ExpectNoLeftovers();
}

}  // namespace
