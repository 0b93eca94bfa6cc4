// Faults that the fuzz targets and the many-node stress test found, each
// pinned where it was mended.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_files.h"
#include "data/data_records.h"
#include "data/data_users.h"
#include "data/data_votes.h"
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
    data::OpenDataFiles(files_);
    // A dead answer first, so packing moves every live one.
    data::AppendAnswer(files_.Answers, "no booth points here");
    data::BoothRecord booth = datatest::MakeBooth("Pets");
    booth.AllowNew = 1;
    const std::vector<std::string> answers = {"Cat", "Dog"};
    data::AddBooth(files_, booth, answers);
    caller_.User.Name.Set("Anna");
    caller_.UserIndex = 0;
    read_ = data::ReadBoothAndAnswers(files_, 0);
    ASSERT_EQ(setup::PackAnswerFile(), setup::PackResult::Packed);
    ASSERT_NE(data::ReadBooth(files_.Booths, 0).AnswerPos[0], read_.Booth.AnswerPos[0]);
  }

  data::DataFiles files_;
  data::Caller caller_;
  data::BoothWithAnswers read_;
};

TEST_F(VoteAcrossPacking, AVoteCountsOnTheMovedBooth) {
  data::Vote vote = data::CountVote(files_, caller_, 0, read_.Booth, 2, &read_.Answers);
  ASSERT_EQ(vote.Result, data::VoteResult::Counted);
  data::BoothRecord now = data::ReadBooth(files_.Booths, 0);
  EXPECT_EQ(now.VoteCount[1], 1);
  EXPECT_EQ(now.Voted[0], 1);
  EXPECT_EQ(data::ReadBoothAndAnswers(files_, 0).Answers, read_.Answers);
}

TEST_F(VoteAcrossPacking, AnOwnAnswerLandsInThePackedFile) {
  data::Vote vote = data::AddOwnAnswer(files_, caller_, 0, read_.Booth, "Fish", &read_.Answers);
  ASSERT_EQ(vote.Result, data::VoteResult::Counted);
  EXPECT_EQ(data::ReadBoothAndAnswers(files_, 0).Answers,
            (std::vector<std::string>{"Cat", "Dog", "Fish"}));
  EXPECT_EQ(datatest::ReadFileBytes("PLARK.ASW"),
            (Bytes{3, 'C', 'a', 't', 3, 'D', 'o', 'g', 4, 'F', 'i', 's', 'h'}));
}

TEST_F(VoteAcrossPacking, OtherTextsAtTheNewPositionsAreAnotherBooth) {
  // The setup's answer editor rewrote the answers meanwhile: not what the
  // caller saw, so nothing is written.
  std::vector<std::string> edited = {"Cat", "Parrot"};
  const Bytes before = datatest::ReadFileBytes("PLARK.DAT");
  data::Vote vote = data::CountVote(files_, caller_, 0, read_.Booth, 2, &edited);
  EXPECT_EQ(vote.Result, data::VoteResult::BoothGone);
  EXPECT_EQ(datatest::ReadFileBytes("PLARK.DAT"), before);
}

}  // namespace
