// The setup's booth deletion killed at each point between its steps: the
// next start of either program finishes it, and leaves the very bytes an
// uninterrupted deletion leaves, with no journal beside the files.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "data/data_delete.h"
#include "data/data_files.h"
#include "data_test_dir.h"
#include "host/dos_file.h"
#include "setup/pack_datafile.h"

namespace {

using datatest::Bytes;
using datatest::ReadFileBytes;
using datatest::WriteFileBytes;

constexpr int kBooths = 60;
constexpr uint32_t kDeleted = 7;

void MakeNode() {
  Bytes booths;
  for (int b = 0; b < kBooths; ++b) {
    data::BoothRecord booth = datatest::MakeBooth("Booth " + std::to_string(b), {0, 2});
    booth.VoteCount[static_cast<size_t>(b % 2)] = static_cast<uint16_t>(b + 1);
    datatest::Append(booths, datatest::EncodeBooth(booth));
  }
  WriteFileBytes("PLARK.DAT", booths);
  WriteFileBytes("PLARK.ASW", {1, 'a', 1, 'b'});
  WriteFileBytes("PLARK.USR", {});
}

void DeleteAsTheyAre(uint32_t record) {
  host::DosFile booths;
  data::OpenOrCreate(booths, data::kBoothFileName, data::BoothRecord::kSize);
  data::DeleteBooth(booths, record);
}

// Deletes in a child killed at the `after`-th `step`; true when it died there.
bool DeleteKilledAt(uint32_t record, data::DeleteStep step, int after) {
  return datatest::KilledAt(step, after, data::SetDeleteStepHook,
                            [record] { DeleteAsTheyAre(record); });
}

enum class NextStart { Door, Setup };

void Start(NextStart who) {
  if (who == NextStart::Door) {
    data::DataFiles files;
    data::OpenDataFiles(files);
  } else {
    setup::FinishInterruptedDeletion();
  }
}

class DeleteKillTest : public datatest::DataDir {
 protected:
  void SetUp() override {
    datatest::DataDir::SetUp();
    MakeNode();
    before_ = ReadFileBytes("PLARK.DAT");
    want_ = before_;
    want_.erase(want_.begin() + kDeleted * data::BoothRecord::kSize,
                want_.begin() + (kDeleted + 1) * data::BoothRecord::kSize);
  }
  void Restore() { WriteFileBytes("PLARK.DAT", before_); }
  void ExpectDeleted() {
    EXPECT_EQ(ReadFileBytes("PLARK.DAT"), want_);
    EXPECT_FALSE(std::filesystem::exists("PLARK.DL$"));
  }

  Bytes before_, want_;
};

TEST_F(DeleteKillTest, AnUninterruptedDeletionRemovesTheOneRecord) {
  DeleteAsTheyAre(kDeleted);
  ExpectDeleted();
  // Past the end nothing happens and no journal is left.
  DeleteAsTheyAre(kBooths + 5);
  ExpectDeleted();
}

TEST_F(DeleteKillTest, TheNextStartFinishesADeletionKilledAtAnyStep) {
  using S = data::DeleteStep;
  constexpr int kMoves = kBooths - 1 - static_cast<int>(kDeleted);
  struct Case {
    const char* name;
    S step;
    int after;
  };
  const Case cases[] = {
      {"journal written", S::JournalWritten, 0},
      {"first record moved", S::RecordMoved, 0},
      {"first record done", S::RecordDone, 0},
      {"a middle record moved", S::RecordMoved, kMoves / 2},
      {"a middle record done", S::RecordDone, kMoves / 2},
      {"last record moved, the last booth twice", S::RecordMoved, kMoves - 1},
      {"last record done", S::RecordDone, kMoves - 1},
      {"file cut", S::Truncated, 0},
  };
  for (const Case& c : cases) {
    for (NextStart who : {NextStart::Door, NextStart::Setup}) {
      SCOPED_TRACE(std::string(c.name) + (who == NextStart::Door ? ", door" : ", setup"));
      Restore();
      ASSERT_TRUE(DeleteKilledAt(kDeleted, c.step, c.after));
      ASSERT_TRUE(std::filesystem::exists("PLARK.DL$"));
      Start(who);
      ExpectDeleted();
    }
  }
}

// Killed inside the write of a record, it holds part old, part new bytes:
// filling it again from its untouched successor puts it right.
TEST_F(DeleteKillTest, ARecordCutOffInsideItsWriteIsPutRight) {
  Restore();
  ASSERT_TRUE(DeleteKilledAt(kDeleted, data::DeleteStep::RecordDone, 9));
  Bytes bytes = ReadFileBytes("PLARK.DAT");
  const size_t torn = kDeleted + 10;  // the record the next step fills
  for (size_t i = torn * data::BoothRecord::kSize; i < (torn + 1) * data::BoothRecord::kSize;
       i += 3)
    bytes[i] = 0xA5;
  WriteFileBytes("PLARK.DAT", bytes);
  Start(NextStart::Door);
  ExpectDeleted();
}

// A journal cut short by the kill is no journal: the file was not touched.
TEST_F(DeleteKillTest, AJournalCutShortIsDropped) {
  Restore();
  ASSERT_TRUE(DeleteKilledAt(kDeleted, data::DeleteStep::JournalWritten, 0));
  Bytes journal = ReadFileBytes("PLARK.DL$");
  ASSERT_EQ(journal.size(), 20u);
  journal.resize(13);
  WriteFileBytes("PLARK.DL$", journal);
  Start(NextStart::Setup);
  EXPECT_EQ(ReadFileBytes("PLARK.DAT"), before_);
  EXPECT_FALSE(std::filesystem::exists("PLARK.DL$"));
}

// A door still in its visit adds a booth before any program starts: the
// deletion is finished first, so the new booth is not cut off with it.
TEST_F(DeleteKillTest, ABoothAddedOnARunningNodeFinishesTheDeletionFirst) {
  Restore();
  ASSERT_TRUE(DeleteKilledAt(kDeleted, data::DeleteStep::RecordMoved, kBooths - 9));
  data::BoothRecord added = datatest::MakeBooth("Added");
  {
    host::DosFile booths;
    data::OpenOrCreate(booths, data::kBoothFileName, data::BoothRecord::kSize);
    EXPECT_EQ(data::AppendBooth(booths, added), static_cast<uint32_t>(kBooths - 1));
  }
  EXPECT_FALSE(std::filesystem::exists("PLARK.DL$"));
  Bytes want = want_;
  datatest::Append(want, datatest::EncodeBooth(added));
  EXPECT_EQ(ReadFileBytes("PLARK.DAT"), want);
}

}  // namespace
