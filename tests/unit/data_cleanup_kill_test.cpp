// The cleanup of inactive callers killed at each point between its steps:
// the next start of either program finishes it, and leaves the very bytes
// an uninterrupted cleanup leaves, with no leftover beside the files.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/dates.h"
#include "data/data_cleanup.h"
#include "data/data_files.h"
#include "data/data_users.h"
#include "data/data_votes.h"
#include "data_test_dir.h"
#include "host/dos_file.h"
#include "setup/pack_datafile.h"

namespace {

using datatest::Bytes;
using datatest::ReadFileBytes;
using datatest::WriteFileBytes;

constexpr int kInactivityDays = 30;
const int32_t kToday = common::PackedDayNumber(common::PackDateTime(2026, 6, 1));
// Three blocks of user records, three of booths.
constexpr int kCallers = 200;
constexpr int kBooths = 40;
constexpr int kAnswers = 4;

bool Expired(int u) { return u % 3 == 1 || (u >= 90 && u < 100) || u == kCallers - 1; }
// The cleanup keeps the vote counts: the callers it removes never voted.
bool VotedIn(int u, int b) { return !Expired(u) && (u + b) % 4 != 0 && u % 7 != 0; }

void MakeNode() {
  Bytes users;
  for (int u = 0; u < kCallers; ++u) {
    const uint32_t lastUsed =
        Expired(u) ? common::PackDateTime(2026, 1, 2) : common::PackDateTime(2026, 5, 30);
    datatest::Append(users, datatest::EncodeUser("Caller " + std::to_string(u), lastUsed));
  }
  Bytes booths;
  for (int b = 0; b < kBooths; ++b) {
    data::BoothRecord booth = datatest::MakeBooth("Booth " + std::to_string(b), {0, 1, 2, 3});
    for (int u = 0; u < kCallers; ++u) {
      if (!VotedIn(u, b)) continue;
      booth.Voted[static_cast<size_t>(u)] = 1;
      ++booth.VoteCount[static_cast<size_t>((u + b) % kAnswers)];
    }
    datatest::Append(booths, datatest::EncodeBooth(booth));
  }
  WriteFileBytes("PLARK.USR", users);
  WriteFileBytes("PLARK.DAT", booths);
  WriteFileBytes("PLARK.ASW", {1, 'a', 1, 'b', 1, 'c', 1, 'd'});
}

// Opens the files as they are, finishing nothing.
void OpenAsTheyAre(data::DataFiles& files) {
  data::OpenOrCreate(files.Booths, data::kBoothFileName, data::BoothRecord::kSize);
  data::OpenOrCreate(files.Answers, data::kAnswerFileName, 1);
  data::OpenOrCreate(files.Users, data::kUserFileName, data::UserRecord::kSize);
}

uint32_t CleanupAsTheyAre() {
  data::DataFiles files;
  OpenAsTheyAre(files);
  return data::CleanupUsersOn(files.Users, files.Booths, kInactivityDays, kToday);
}

// Cleans up in a child killed at the `after`-th `step`; true when it died there.
bool CleanupKilledAt(data::CleanupStep step, int after) {
  return datatest::KilledAt(step, after, data::SetCleanupStepHook, [] { CleanupAsTheyAre(); });
}

// Every broken invariant, read from the record layouts alone: each booth's
// vote total equals its callers' flags, no flag lies past the last caller,
// no caller stands twice.
std::vector<std::string> Violations() {
  constexpr size_t kBooth = 2560, kUser = 512, kVoteCountAt = 409, kVotedAt = 538;
  const Bytes users = ReadFileBytes("PLARK.USR"), booths = ReadFileBytes("PLARK.DAT");
  std::vector<std::string> bad;
  if (users.size() % kUser != 0) bad.push_back("PLARK.USR is not whole records");
  if (booths.size() % kBooth != 0) bad.push_back("PLARK.DAT is not whole records");
  const size_t userCount = users.size() / kUser;
  std::set<std::string> names;
  for (size_t u = 0; u < userCount; ++u) {
    const uint8_t* r = users.data() + u * kUser;
    const std::string name(reinterpret_cast<const char*>(r + 1), std::min<size_t>(r[0], 30));
    if (!names.insert(name).second) bad.push_back(name + " stands twice");
  }
  for (size_t b = 0; b < booths.size() / kBooth; ++b) {
    const uint8_t* r = booths.data() + b * kBooth;
    unsigned total = 0, flags = 0;
    for (size_t j = 0; j < 64; ++j)
      total += r[kVoteCountAt + 2 * j] | r[kVoteCountAt + 2 * j + 1] << 8;
    for (size_t u = 0; u < 2000; ++u) {
      if (r[kVotedAt + u] == 0) continue;
      ++flags;
      if (u >= userCount)
        bad.push_back("booth " + std::to_string(b) + ": a flag past the last caller at " +
                      std::to_string(u));
    }
    if (total != flags)
      bad.push_back("booth " + std::to_string(b) + ": " + std::to_string(total) + " votes, " +
                    std::to_string(flags) + " flags");
  }
  return bad;
}

enum class NextStart { Door, Setup };

void Start(NextStart who) {
  if (who == NextStart::Door) {
    data::DataFiles files;
    data::OpenDataFiles(files);
  } else {
    setup::FinishInterruptedCleanup();
  }
}

class CleanupKillTest : public datatest::DataDir {
 protected:
  void SetUp() override {
    datatest::DataDir::SetUp();
    MakeNode();
    beforeUsers_ = ReadFileBytes("PLARK.USR");
    beforeBooths_ = ReadFileBytes("PLARK.DAT");
    ASSERT_EQ(Violations(), std::vector<std::string>{});
    ASSERT_GT(CleanupAsTheyAre(), 0u);
    wantUsers_ = ReadFileBytes("PLARK.USR");
    wantBooths_ = ReadFileBytes("PLARK.DAT");
    ASSERT_EQ(Violations(), std::vector<std::string>{});
    ASSERT_FALSE(std::filesystem::exists("PLARK.CL$"));
  }
  void Restore() {
    WriteFileBytes("PLARK.USR", beforeUsers_);
    WriteFileBytes("PLARK.DAT", beforeBooths_);
  }
  void ExpectCleanedUp() {
    EXPECT_EQ(ReadFileBytes("PLARK.USR"), wantUsers_);
    EXPECT_EQ(ReadFileBytes("PLARK.DAT"), wantBooths_);
    EXPECT_EQ(Violations(), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists("PLARK.CL$"));
  }
  // Bytes of a write a kill cut off part way: garbage over `count` records.
  static void Scribble(const char* name, size_t recordSize, size_t first, size_t count) {
    Bytes bytes = ReadFileBytes(name);
    for (size_t i = first * recordSize; i < (first + count) * recordSize && i < bytes.size();
         i += 3)
      bytes[i] = 0xA5;
    WriteFileBytes(name, bytes);
  }

  Bytes beforeUsers_, beforeBooths_, wantUsers_, wantBooths_;
};

TEST_F(CleanupKillTest, TheNextStartFinishesACleanupKilledAtAnyStep) {
  using S = data::CleanupStep;
  struct Case {
    const char* name;
    S step;
    int after;
  };
  const Case cases[] = {
      {"journal written", S::JournalWritten, 0},
      {"first user block journalled", S::UserBlockSaved, 0},
      {"first user block written", S::UserBlockWritten, 0},
      {"first user block done", S::UserBlockDone, 0},
      {"second user block journalled", S::UserBlockSaved, 1},
      {"last user block written", S::UserBlockWritten, 2},
      {"user file cut", S::UsersCut, 0},
      {"first booth block journalled", S::BoothBlockSaved, 0},
      {"first booth block written", S::BoothBlockWritten, 0},
      {"second booth block journalled", S::BoothBlockSaved, 1},
      {"second booth block done", S::BoothBlockDone, 1},
      {"last booth block written", S::BoothBlockWritten, 2},
      {"every booth done", S::BoothBlockDone, 2},
  };
  for (const Case& c : cases) {
    for (NextStart who : {NextStart::Door, NextStart::Setup}) {
      SCOPED_TRACE(std::string(c.name) + (who == NextStart::Door ? ", door" : ", setup"));
      Restore();
      ASSERT_TRUE(CleanupKilledAt(c.step, c.after));
      ASSERT_TRUE(std::filesystem::exists("PLARK.CL$"));
      Start(who);
      ExpectCleanedUp();
      // And nothing is left for the next cleanup.
      EXPECT_EQ(CleanupAsTheyAre(), 0u);
      ExpectCleanedUp();
    }
  }
}

// Killed inside the write of a block, the records hold part old, part new
// bytes: the journal's copy of the old ones puts them right.
TEST_F(CleanupKillTest, ABlockCutOffInsideItsWriteIsPutRight) {
  struct Case {
    const char* name;
    data::CleanupStep step;
    int after;
    const char* file;
    size_t recordSize, first, count;
  };
  // The second user block's records land from the first kept record after
  // record 80 on; the second booth block is booths 16 to 31.
  size_t keptBefore80 = 0;
  for (int u = 0; u < 80; ++u) keptBefore80 += Expired(u) ? 0 : 1;
  const Case cases[] = {
      {"a user block", data::CleanupStep::UserBlockSaved, 1, "PLARK.USR", 512, keptBefore80, 20},
      {"a booth block", data::CleanupStep::BoothBlockSaved, 1, "PLARK.DAT", 2560, 16, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restore();
    ASSERT_TRUE(CleanupKilledAt(c.step, c.after));
    Scribble(c.file, c.recordSize, c.first, c.count);
    Start(NextStart::Door);
    ExpectCleanedUp();
  }
}

// A journal cut short by the kill is no journal: neither file was touched.
TEST_F(CleanupKillTest, AJournalCutShortIsDropped) {
  Restore();
  ASSERT_TRUE(CleanupKilledAt(data::CleanupStep::JournalWritten, 0));
  Bytes journal = ReadFileBytes("PLARK.CL$");
  ASSERT_GT(journal.size(), 40u);
  journal.resize(journal.size() - 7);
  WriteFileBytes("PLARK.CL$", journal);
  Start(NextStart::Setup);
  EXPECT_EQ(ReadFileBytes("PLARK.USR"), beforeUsers_);
  EXPECT_EQ(ReadFileBytes("PLARK.DAT"), beforeBooths_);
  EXPECT_FALSE(std::filesystem::exists("PLARK.CL$"));
}

// A door still in its visit when another node's cleanup was killed votes
// before any program starts: the cleanup is finished first, so the vote
// lands on the caller's new byte.
TEST_F(CleanupKillTest, AVoteOnARunningNodeFinishesTheCleanupFirst) {
  Restore();
  ASSERT_TRUE(CleanupKilledAt(data::CleanupStep::BoothBlockDone, 0));
  constexpr int kVoter = 189;  // moves down; booth 39 has no vote of his yet
  ASSERT_FALSE(VotedIn(kVoter, 39));
  ASSERT_FALSE(Expired(kVoter));
  {
    data::DataFiles files;
    OpenAsTheyAre(files);
    data::Caller caller;
    caller.User.Name.Set("Caller " + std::to_string(kVoter));
    caller.UserIndex = kVoter;
    const data::BoothRecord seen = data::ReadBooth(files.Booths, 39);
    EXPECT_EQ(data::CountVote(files, caller, 39, seen, 1).Result, data::VoteResult::Counted);
    EXPECT_LT(caller.UserIndex, kVoter);
  }
  EXPECT_FALSE(std::filesystem::exists("PLARK.CL$"));
  EXPECT_EQ(ReadFileBytes("PLARK.USR"), wantUsers_);
  EXPECT_EQ(Violations(), std::vector<std::string>{});
  const Bytes booths = ReadFileBytes("PLARK.DAT");
  const auto voted = [&](const Bytes& file) {
    int n = 0;
    for (size_t b = 0; b < kBooths; ++b)
      for (uint8_t flag : datatest::BoothAt(file, b).Voted) n += flag;
    return n;
  };
  EXPECT_EQ(voted(booths), voted(wantBooths_) + 1);
}

// The setup deletes a booth while a cut-off cleanup's journal still counts
// in booth numbers: the cleanup is finished first, and the deletion leaves
// the cleaned files less that one booth.
TEST_F(CleanupKillTest, ABoothDeletionFinishesACutOffCleanupFirst) {
  Restore();
  ASSERT_TRUE(CleanupKilledAt(data::CleanupStep::BoothBlockDone, 0));
  constexpr uint32_t kDeleted = 3;  // inside the block already done
  {
    host::DosFile users, booths;
    ASSERT_EQ(
        users.TryOpen(data::kUserFileName, host::DosFile::Mode::Reset, data::UserRecord::kSize), 0);
    ASSERT_EQ(
        booths.TryOpen(data::kBoothFileName, host::DosFile::Mode::Reset, data::BoothRecord::kSize),
        0);
    data::DeleteBoothBesideCleanup(users, booths, kDeleted);
  }
  Start(NextStart::Setup);
  EXPECT_FALSE(std::filesystem::exists("PLARK.CL$"));
  EXPECT_EQ(ReadFileBytes("PLARK.USR"), wantUsers_);
  Bytes want = wantBooths_;
  want.erase(want.begin() + kDeleted * 2560, want.begin() + (kDeleted + 1) * 2560);
  EXPECT_EQ(ReadFileBytes("PLARK.DAT"), want);
  EXPECT_EQ(Violations(), std::vector<std::string>{});
}

}  // namespace
