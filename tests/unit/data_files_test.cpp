#include "door/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/dos_file.h"
#include "tests/unit/data_test_dir.h"

namespace {

using datatest::Append;
using datatest::BoothAt;
using datatest::Bytes;
using datatest::EncodeBooth;
using datatest::EndCode;
using datatest::MakeBooth;
using datatest::ReadFileBytes;
using datatest::WriteFileBytes;
using door::DataFiles;

class DataFilesTest : public datatest::DataDir {};

TEST_F(DataFilesTest, AFreshDirectoryGetsTheThreeFilesEmpty) {
  DataFiles files;
  door::OpenDataFiles(files);
  for (const char* name : {"PLARK.DAT", "PLARK.ASW", "PLARK.USR"}) {
    ASSERT_TRUE(std::filesystem::exists(name)) << name;
    EXPECT_EQ(std::filesystem::file_size(name), 0u) << name;
  }
  EXPECT_EQ(door::BoothCount(files.Booths), 0u);
  EXPECT_EQ(files.Booths.RecordSize(), 2560u);
  EXPECT_EQ(files.Answers.RecordSize(), 1u);
  EXPECT_EQ(files.Users.RecordSize(), 512u);
}

TEST_F(DataFilesTest, AnExistingFileIsFoundWhateverTheCaseOfItsName) {
  WriteFileBytes("plark.dat", EncodeBooth(MakeBooth("Lunch")));
  DataFiles files;
  door::OpenDataFiles(files);
  EXPECT_EQ(door::BoothCount(files.Booths), 1u);
  EXPECT_EQ(door::ReadBooth(files.Booths, 0).Topic.Text(), "Lunch");
  EXPECT_FALSE(std::filesystem::exists("PLARK.DAT"));
}

TEST_F(DataFilesTest, AFileThatCannotBeOpenedIsARunTimeError) {
  std::filesystem::create_directory("PLARK.USR");
  host::DosFile users;
  EXPECT_EQ(EndCode([&] { door::OpenOrCreate(users, door::kUserFileName, 512); }), 5);
  ASSERT_FALSE(console_.empty());
  EXPECT_NE(console_.back().find("PLARK.USR"), std::string::npos);
}

TEST_F(DataFilesTest, BoothsAreAppendedReadAndWrittenWhole) {
  DataFiles files;
  door::OpenDataFiles(files);
  EXPECT_EQ(door::AppendBooth(files.Booths, MakeBooth("First")), 0u);
  EXPECT_EQ(door::AppendBooth(files.Booths, MakeBooth("Second")), 1u);
  door::BoothRecord second = door::ReadBooth(files.Booths, 1);
  second.VoteCount[0] = 9;
  second.Voted[1234] = 1;
  door::WriteBooth(files.Booths, 1, second);

  Bytes file = ReadFileBytes("PLARK.DAT");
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
  door::OpenDataFiles(files);
  // The part record is no booth; reading it is the read-past-end error.
  EXPECT_EQ(door::BoothCount(files.Booths), 1u);
  EXPECT_EQ(EndCode([&] { door::ReadBooth(files.Booths, 1); }), 100);
  door::BoothRecord booth = MakeBooth("Kept");
  EXPECT_FALSE(door::TryReadBooth(files.Booths, 1, booth));
  EXPECT_EQ(booth.Topic.Text(), "Kept");
  EXPECT_TRUE(door::TryReadBooth(files.Booths, 0, booth));
  EXPECT_EQ(booth.Topic.Text(), "Whole");
  // A new booth takes its place.
  EXPECT_EQ(door::AppendBooth(files.Booths, MakeBooth("New")), 1u);
  file = ReadFileBytes("PLARK.DAT");
  ASSERT_EQ(file.size(), 2u * 2560);
  EXPECT_EQ(BoothAt(file, 1).Topic.Text(), "New");
}

TEST_F(DataFilesTest, DeletingABoothRenumbersTheLaterOnes) {
  DataFiles files;
  door::OpenDataFiles(files);
  for (const char* topic : {"A", "B", "C", "D"}) door::AppendBooth(files.Booths, MakeBooth(topic));
  door::DeleteBooth(files.Booths, 1);
  ASSERT_EQ(door::BoothCount(files.Booths), 3u);
  EXPECT_EQ(door::ReadBooth(files.Booths, 0).Topic.Text(), "A");
  EXPECT_EQ(door::ReadBooth(files.Booths, 1).Topic.Text(), "C");
  EXPECT_EQ(door::ReadBooth(files.Booths, 2).Topic.Text(), "D");
}

TEST_F(DataFilesTest, AnswersAreAppendedEndToEnd) {
  DataFiles files;
  door::OpenDataFiles(files);
  EXPECT_EQ(door::AppendAnswer(files.Answers, "Yes"), 0);
  EXPECT_EQ(door::AppendAnswer(files.Answers, ""), 4);
  EXPECT_EQ(door::AppendAnswer(files.Answers, "No"), 5);
  EXPECT_EQ(ReadFileBytes("PLARK.ASW"), (Bytes{3, 'Y', 'e', 's', 0, 2, 'N', 'o'}));
  EXPECT_EQ(door::ReadAnswer(files.Answers, 0), "Yes");
  EXPECT_EQ(door::ReadAnswer(files.Answers, 4), "");
  EXPECT_EQ(door::ReadAnswer(files.Answers, 5), "No");
}

TEST_F(DataFilesTest, AnswerPositionsThatPointNowhereReadSoundly) {
  WriteFileBytes("PLARK.ASW", Bytes{3, 'Y', 'e', 's', 200, 'c', 'u', 't'});
  DataFiles files;
  door::OpenDataFiles(files);
  struct Case {
    const char* what;
    int32_t position;
    std::string want;
  };
  const Case cases[] = {
      {"a length byte counting past the end of the file", 4, "cut"},
      {"inside a text", 1, "es\xC8" "cut"},  // "Y" (89) counts past the end
      {"the end of the file", 8, ""},
      {"far past the end", INT32_MAX, ""},
      {"negative", -7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(door::ReadAnswer(files.Answers, c.position), c.want);
  }
}

TEST_F(DataFilesTest, ABoothAndItsAnswersAreAddedTogether) {
  DataFiles files;
  door::OpenDataFiles(files);
  door::AppendAnswer(files.Answers, "stale");
  door::BoothRecord booth = MakeBooth("Pets");
  const std::vector<std::string> answers = {"Cat", "Dog"};
  EXPECT_EQ(door::AddBooth(files, booth, answers), 0u);
  EXPECT_EQ(booth.AnswerPos[0], 6);
  EXPECT_EQ(booth.AnswerPos[1], 10);
  EXPECT_EQ(booth.AnswerPos[2], -1);

  door::BoothWithAnswers read = door::ReadBoothAndAnswers(files, 0);
  EXPECT_EQ(read.Booth.Topic.Text(), "Pets");
  EXPECT_EQ(read.Answers, answers);
}

TEST_F(DataFilesTest, ABoothWithSixtyFourAnswersHasNoEndMark) {
  DataFiles files;
  door::OpenDataFiles(files);
  std::vector<std::string> answers;
  for (int j = 1; j <= 64; ++j) answers.push_back("Answer " + std::to_string(j));
  door::BoothRecord booth = MakeBooth("Many");
  booth.VoteCount.fill(7);
  door::AddBooth(files, booth, answers);

  door::BoothWithAnswers read = door::ReadBoothAndAnswers(files, 0);
  EXPECT_EQ(door::AnswerCount(read.Booth), 64);
  EXPECT_EQ(read.Answers, answers);
  for (uint16_t votes : read.Booth.VoteCount) EXPECT_EQ(votes, 7);
}

TEST_F(DataFilesTest, ANodeFollowsAnAnswerFileReplacedByPacking) {
  DataFiles files;
  door::OpenDataFiles(files);
  door::AppendAnswer(files.Answers, "dead");
  door::AppendAnswer(files.Answers, "Red");
  door::AppendBooth(files.Booths, MakeBooth("Colour", {5}));

  // What packing does: a fresh file renamed over the old one.
  WriteFileBytes("PLARK.A$W", Bytes{3, 'R', 'e', 'd'});
  door::BoothRecord moved = door::ReadBooth(files.Booths, 0);
  moved.AnswerPos[0] = 0;
  door::WriteBooth(files.Booths, 0, moved);
  std::filesystem::rename("PLARK.A$W", "PLARK.ASW");

  EXPECT_EQ(door::ReadBoothAndAnswers(files, 0).Answers, std::vector<std::string>{"Red"});
  EXPECT_EQ(door::AppendAnswer(files.Answers, "Blue"), 4);
  EXPECT_EQ(ReadFileBytes("PLARK.ASW"), (Bytes{3, 'R', 'e', 'd', 4, 'B', 'l', 'u', 'e'}));
}

}  // namespace
