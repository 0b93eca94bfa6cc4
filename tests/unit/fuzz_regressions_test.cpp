// Faults that the fuzz targets and the many-node stress test found, each
// pinned where it was mended.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/data_files.h"
#include "door/data_records.h"
#include "door/data_users.h"
#include "door/data_votes.h"
#include "setup/pack_datafile.h"
#include "tests/unit/data_test_dir.h"

namespace {

using datatest::Bytes;
using datatest::EncodeUser;

// The stress test: the setup packed the answer file while a caller was
// choosing an answer, and the vote was refused with "That topic is no longer
// there!" because packing had moved the booth's AnswerPos entries. With the
// texts the caller saw, the booth is recognised at its new positions.
class VoteAcrossPacking : public datatest::DataDir {
 protected:
  void SetUp() override {
    DataDir::SetUp();
    datatest::WriteFileBytes("PLARK.USR", EncodeUser("Anna", 0));
    door::OpenDataFiles(files_);
    // A dead answer first, so packing moves every live one.
    door::AppendAnswer(files_.Answers, "no booth points here");
    door::BoothRecord booth = datatest::MakeBooth("Pets");
    booth.AllowNew = 1;
    const std::vector<std::string> answers = {"Cat", "Dog"};
    door::AddBooth(files_, booth, answers);
    caller_.User.Name.Set("Anna");
    caller_.UserIndex = 0;
    read_ = door::ReadBoothAndAnswers(files_, 0);
    ASSERT_EQ(setup::PackAnswerFile(), setup::PackResult::Packed);
    ASSERT_NE(door::ReadBooth(files_.Booths, 0).AnswerPos[0], read_.Booth.AnswerPos[0]);
  }

  door::DataFiles files_;
  door::Caller caller_;
  door::BoothWithAnswers read_;
};

TEST_F(VoteAcrossPacking, AVoteCountsOnTheMovedBooth) {
  door::Vote vote = door::CountVote(files_, caller_, 0, read_.Booth, 2, &read_.Answers);
  ASSERT_EQ(vote.Result, door::VoteResult::Counted);
  door::BoothRecord now = door::ReadBooth(files_.Booths, 0);
  EXPECT_EQ(now.VoteCount[1], 1);
  EXPECT_EQ(now.Voted[0], 1);
  EXPECT_EQ(door::ReadBoothAndAnswers(files_, 0).Answers, read_.Answers);
}

TEST_F(VoteAcrossPacking, AnOwnAnswerLandsInThePackedFile) {
  door::Vote vote = door::AddOwnAnswer(files_, caller_, 0, read_.Booth, "Fish", &read_.Answers);
  ASSERT_EQ(vote.Result, door::VoteResult::Counted);
  EXPECT_EQ(door::ReadBoothAndAnswers(files_, 0).Answers,
            (std::vector<std::string>{"Cat", "Dog", "Fish"}));
  EXPECT_EQ(datatest::ReadFileBytes("PLARK.ASW"), (Bytes{3, 'C', 'a', 't', 3, 'D', 'o', 'g', 4, 'F', 'i', 's', 'h'}));
}

TEST_F(VoteAcrossPacking, OtherTextsAtTheNewPositionsAreAnotherBooth) {
  // The setup's answer editor rewrote the answers meanwhile: not what the
  // caller saw, so nothing is written.
  std::vector<std::string> edited = {"Cat", "Parrot"};
  const Bytes before = datatest::ReadFileBytes("PLARK.DAT");
  door::Vote vote = door::CountVote(files_, caller_, 0, read_.Booth, 2, &edited);
  EXPECT_EQ(vote.Result, door::VoteResult::BoothGone);
  EXPECT_EQ(datatest::ReadFileBytes("PLARK.DAT"), before);
}

}  // namespace
