/*
 * Checks how the three data files are opened, created and refused, and how booths and answers are
 * stored in them. Booths are fixed records addressed by number; answers lie end to end as a length
 * byte plus text, and a booth's AnswerPos holds the byte position of each. The tests call the data
 * functions on open DataFiles and often compare the raw bytes on disk as well, so the file layout
 * itself is pinned. Damaged files and an answer file replaced while open are covered too.
 */
#include "data/data_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/dos_file.h"
#include "tests/unit/data_test_dir.h"

namespace {

using data::DataFiles;
using datatest::Append;
using datatest::BoothAt;
using datatest::Bytes;
using datatest::EncodeBooth;
using datatest::EndCode;
using datatest::MakeBooth;
using datatest::ReadFileBytes;
using datatest::WriteFileBytes;

class DataFilesTest : public datatest::DataDir {};

TEST_F(DataFilesTest, AFreshDirectoryGetsTheThreeFilesEmpty) {
  DataFiles files;
  data::OpenDataFiles(files);
  for (const char* name : {"PLARK.DAT", "PLARK.ASW", "PLARK.USR"}) {
    ASSERT_TRUE(std::filesystem::exists(name)) << name;
    EXPECT_EQ(std::filesystem::file_size(name), 0u) << name;
  }
  EXPECT_EQ(data::BoothCount(files.Booths), 0u);
  EXPECT_EQ(files.Booths.RecordSize(), 2560u);
  // One-byte records make a record number in this file the same as a byte offset, which is what
  // AnswerPos stores.
  EXPECT_EQ(files.Answers.RecordSize(), 1u);
  EXPECT_EQ(files.Users.RecordSize(), 512u);
}

TEST_F(DataFilesTest, AnExistingFileIsFoundWhateverTheCaseOfItsName) {
  WriteFileBytes("plark.dat", EncodeBooth(MakeBooth("Lunch")));
  DataFiles files;
  data::OpenDataFiles(files);
  EXPECT_EQ(data::BoothCount(files.Booths), 1u);
  EXPECT_EQ(data::ReadBooth(files.Booths, 0).Topic.Text(), "Lunch");
  // A second file under the upper-case name would split the data between two files.
  EXPECT_FALSE(std::filesystem::exists("PLARK.DAT"));
}

TEST_F(DataFilesTest, AFileThatCannotBeOpenedIsARunTimeError) {
  // A directory in the file's place can neither be opened as a file nor created over, which forces
  // the failure.
  std::filesystem::create_directory("PLARK.USR");
  host::DosFile users;
  EXPECT_EQ(EndCode([&] { data::OpenOrCreate(users, data::kUserFileName, 512); }), 5);
  ASSERT_FALSE(console_.empty());
  EXPECT_NE(console_.back().find("PLARK.USR"), std::string::npos);
}

class ReadOnlyDataFile : public datatest::DataDir {
 protected:
  void SetUp() override {
    DataDir::SetUp();
    // Opened to everyone, so that the file's own mode is what refuses the other user, not the
    // directory.
    std::filesystem::permissions(dir_, std::filesystem::perms::all);
  }
};

// The data files are opened for reading and writing; one the door may not
// write ends it at once (access denied), before the caller picks a booth
// whose vote could not be written.
TEST_F(ReadOnlyDataFile, OpeningItEndsTheDoorAtOnce) {
  for (const char* name : {"PLARK.DAT", "PLARK.ASW", "PLARK.USR"}) {
    SCOPED_TRACE(name);
    const Bytes before(2560, 0x42);
    WriteFileBytes(name, before);
    ::chmod(name, 0444);
    // Root is not held back by mode bits, so the opening has to be tried as an unprivileged user
    // for 0444 to count.
    EXPECT_EQ(datatest::ExitCodeAsNobody([&] {
                host::DosFile file;
                data::OpenOrCreate(file, name, 512);
              }),
              5);
    EXPECT_EQ(ReadFileBytes(name), before);
  }
}

TEST_F(DataFilesTest, BoothsAreAppendedReadAndWrittenWhole) {
  DataFiles files;
  data::OpenDataFiles(files);
  EXPECT_EQ(data::AppendBooth(files.Booths, MakeBooth("First")), 0u);
  EXPECT_EQ(data::AppendBooth(files.Booths, MakeBooth("Second")), 1u);
  data::BoothRecord second = data::ReadBooth(files.Booths, 1);
  second.VoteCount[0] = 9;
  second.Voted[1234] = 1;
  data::WriteBooth(files.Booths, 1, second);

  Bytes file = ReadFileBytes("PLARK.DAT");
  // Still two records: writing booth 1 replaced it in place instead of adding a third.
  ASSERT_EQ(file.size(), 2u * 2560);
  EXPECT_EQ(BoothAt(file, 0).Topic.Text(), "First");
  EXPECT_EQ(BoothAt(file, 1).VoteCount[0], 9);
  EXPECT_EQ(BoothAt(file, 1).Voted[1234], 1);
}

TEST_F(DataFilesTest, ABoothFileCutInsideARecord) {
  Bytes file = EncodeBooth(MakeBooth("Whole"));
  Append(file, Bytes(1000, 0x55));
  WriteFileBytes("PLARK.DAT", file);
  DataFiles files;
  data::OpenDataFiles(files);
  // The part record is no booth; reading it is the read-past-end error.
  EXPECT_EQ(data::BoothCount(files.Booths), 1u);
  EXPECT_EQ(EndCode([&] { data::ReadBooth(files.Booths, 1); }), 100);
  data::BoothRecord booth = MakeBooth("Kept");
  // Unlike ReadBooth, a failed TryReadBooth returns false and leaves the caller's record as it
  // was.
  EXPECT_FALSE(data::TryReadBooth(files.Booths, 1, booth));
  EXPECT_EQ(booth.Topic.Text(), "Kept");
  EXPECT_TRUE(data::TryReadBooth(files.Booths, 0, booth));
  EXPECT_EQ(booth.Topic.Text(), "Whole");
  // A new booth takes its place.
  EXPECT_EQ(data::AppendBooth(files.Booths, MakeBooth("New")), 1u);
  file = ReadFileBytes("PLARK.DAT");
  // The file had 3560 bytes. The new booth starts at 2560, over the part record, and not at the
  // old end, which would put later records out of step.
  ASSERT_EQ(file.size(), 2u * 2560);
  EXPECT_EQ(BoothAt(file, 1).Topic.Text(), "New");
}

TEST_F(DataFilesTest, DeletingABoothRenumbersTheLaterOnes) {
  DataFiles files;
  data::OpenDataFiles(files);
  for (const char* topic : {"A", "B", "C", "D"}) data::AppendBooth(files.Booths, MakeBooth(topic));
  // Booth numbers taken before a deletion may name another booth afterwards: 2 was C and is now D.
  data::DeleteBooth(files.Booths, 1);
  ASSERT_EQ(data::BoothCount(files.Booths), 3u);
  EXPECT_EQ(data::ReadBooth(files.Booths, 0).Topic.Text(), "A");
  EXPECT_EQ(data::ReadBooth(files.Booths, 1).Topic.Text(), "C");
  EXPECT_EQ(data::ReadBooth(files.Booths, 2).Topic.Text(), "D");
}

TEST_F(DataFilesTest, AnswersAreAppendedEndToEnd) {
  DataFiles files;
  data::OpenDataFiles(files);
  // Each call returns the position where its length byte went: "Yes" takes 1 + 3 bytes, so the
  // next answer starts at 4, and the empty one takes a single byte, so "No" starts at 5.
  EXPECT_EQ(data::AppendAnswer(files.Answers, "Yes"), 0);
  EXPECT_EQ(data::AppendAnswer(files.Answers, ""), 4);
  EXPECT_EQ(data::AppendAnswer(files.Answers, "No"), 5);
  EXPECT_EQ(ReadFileBytes("PLARK.ASW"), (Bytes{3, 'Y', 'e', 's', 0, 2, 'N', 'o'}));
  EXPECT_EQ(data::ReadAnswer(files.Answers, 0), "Yes");
  EXPECT_EQ(data::ReadAnswer(files.Answers, 4), "");
  EXPECT_EQ(data::ReadAnswer(files.Answers, 5), "No");
}

TEST_F(DataFilesTest, AnswerPositionsThatPointNowhereReadSoundly) {
  WriteFileBytes("PLARK.ASW", Bytes{3, 'Y', 'e', 's', 200, 'c', 'u', 't'});
  DataFiles files;
  data::OpenDataFiles(files);
  struct Case {
    const char* what;
    int32_t position;
    std::string want;
  };
  // Reading stops at the end of the file whatever the length byte says: at position 4 it asks for
  // 200 bytes and gets the 3 that are left. The literal is split after \xC8 because a hex escape
  // swallows each hex digit that follows, and the c of "cut" is one.
  const Case cases[] = {
      {"a length byte counting past the end of the file", 4, "cut"},
      {"inside a text", 1,
       "es\xC8"
       "cut"},  // "Y" (89) counts past the end
      {"the end of the file", 8, ""},
      {"far past the end", INT32_MAX, ""},
      {"negative", -7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(data::ReadAnswer(files.Answers, c.position), c.want);
  }
}

TEST_F(DataFilesTest, ABoothAndItsAnswersAreAddedTogether) {
  DataFiles files;
  data::OpenDataFiles(files);
  // Takes 6 bytes, so the booth's answers cannot start at 0: Cat lands at 6 and Dog at 6 + 4 = 10.
  // AddBooth fills these positions into the caller's record, with -1 after the last.
  data::AppendAnswer(files.Answers, "stale");
  data::BoothRecord booth = MakeBooth("Pets");
  const std::vector<std::string> answers = {"Cat", "Dog"};
  EXPECT_EQ(data::AddBooth(files, booth, answers), 0u);
  EXPECT_EQ(booth.AnswerPos[0], 6);
  EXPECT_EQ(booth.AnswerPos[1], 10);
  EXPECT_EQ(booth.AnswerPos[2], -1);

  data::BoothWithAnswers read = data::ReadBoothAndAnswers(files, 0);
  EXPECT_EQ(read.Booth.Topic.Text(), "Pets");
  EXPECT_EQ(read.Answers, answers);
}

TEST_F(DataFilesTest, ABoothWithSixtyFourAnswersHasNoEndMark) {
  DataFiles files;
  data::OpenDataFiles(files);
  std::vector<std::string> answers;
  // 64 answers leave no slot for the closing -1, so counting has to stop at the end of the array
  // by itself.
  for (int j = 1; j <= 64; ++j) answers.push_back("Answer " + std::to_string(j));
  data::BoothRecord booth = MakeBooth("Many");
  // The sevens would show if an end mark or a position were written over the vote counts.
  booth.VoteCount.fill(7);
  data::AddBooth(files, booth, answers);

  data::BoothWithAnswers read = data::ReadBoothAndAnswers(files, 0);
  EXPECT_EQ(data::AnswerCount(read.Booth), 64);
  EXPECT_EQ(read.Answers, answers);
  for (uint16_t votes : read.Booth.VoteCount) EXPECT_EQ(votes, 7);
}

TEST_F(DataFilesTest, ANodeFollowsAnAnswerFileReplacedByPacking) {
  DataFiles files;
  data::OpenDataFiles(files);
  // "dead" fills bytes 0 to 4, so "Red" starts at 5, the position the booth is given.
  data::AppendAnswer(files.Answers, "dead");
  data::AppendAnswer(files.Answers, "Red");
  data::AppendBooth(files.Booths, MakeBooth("Colour", {5}));

  // What packing does: a fresh file renamed over the old one.
  WriteFileBytes("PLARK.A$W", Bytes{3, 'R', 'e', 'd'});
  data::BoothRecord moved = data::ReadBooth(files.Booths, 0);
  moved.AnswerPos[0] = 0;
  data::WriteBooth(files.Booths, 0, moved);
  std::filesystem::rename("PLARK.A$W", "PLARK.ASW");

  // After the rename an open handle still refers to the old file, where position 0 holds "dead".
  // Getting "Red" proves that the node moved to the new file.
  EXPECT_EQ(data::ReadBoothAndAnswers(files, 0).Answers, std::vector<std::string>{"Red"});
  // 4 is the end of the new file; the old one would have given 9.
  EXPECT_EQ(data::AppendAnswer(files.Answers, "Blue"), 4);
  EXPECT_EQ(ReadFileBytes("PLARK.ASW"), (Bytes{3, 'R', 'e', 'd', 4, 'B', 'l', 'u', 'e'}));
}

}  // namespace
