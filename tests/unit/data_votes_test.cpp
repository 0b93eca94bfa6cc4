/*
 * Casts votes through data::CountVote and data::AddOwnAnswer and reads the booth and answer files
 * back. Each vote is given the booth as the caller saw it, and the tests change the disk between
 * that reading and the vote to play another node. The vote must then find the booth and the caller
 * again, work on the disk's current copy, and write nothing when it is refused. Answers are
 * numbered from 1 while VoteCount and AnswerPos count from 0, and Voted is indexed by the caller's
 * user record.
 */
#include "data/data_votes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/dates.h"
#include "data/data_cleanup.h"
#include "data/data_files.h"
#include "tests/unit/data_test_dir.h"

namespace {

using data::VoteResult;
using datatest::Append;
using datatest::Bytes;
using datatest::EncodeUser;
using datatest::MakeBooth;
using datatest::ReadFileBytes;
using datatest::WriteFileBytes;

class VotesTest : public datatest::DataDir {
 protected:
  // Callers C0..C5, all seen today; the caller is C2. Booths "Pets"
  // (Cat, Dog, Fish) and "Food" (Soup, Rice).
  void SetUp() override {
    // The base fixture is set up before the first file is written, and the user file is written
    // before OpenDataFiles opens it.
    DataDir::SetUp();
    Bytes users;
    // All six share today's date, so a cleanup removes nobody until a test sets a date back.
    for (int i = 0; i < 6; ++i)
      Append(users, EncodeUser(std::string("C").append(std::to_string(i)), Today()));
    WriteFileBytes("PLARK.USR", users);
    data::OpenDataFiles(files_);
    for (const char* topic : {"Pets", "Food"}) {
      data::BoothRecord booth = MakeBooth(topic);
      std::vector<std::string> answers = topic[0] == 'P'
                                             ? std::vector<std::string>{"Cat", "Dog", "Fish"}
                                             : std::vector<std::string>{"Soup", "Rice"};
      data::AddBooth(files_, booth, answers);
    }
    // Lower case on purpose: the record holds "C2", and the name has to match without regard to
    // case.
    caller_.User.Name.Set("c2");
    caller_.UserIndex = 2;
  }
  static uint32_t Today() { return common::PackDateTime(2026, 3, 14, 8, 0, 0); }

  data::DataFiles files_;
  data::Caller caller_;
};

TEST_F(VotesTest, AVoteIsCountedOnAFreshCopy) {
  const data::BoothRecord seen = data::ReadBooth(files_.Booths, 0);
  // Meanwhile another node counts a vote of C5.
  data::BoothRecord other = seen;
  // These two changes exist on disk but not in seen. A vote that wrote seen back with its own mark
  // would wipe them out.
  other.VoteCount[0] = 1;
  other.Voted[5] = 1;
  data::WriteBooth(files_.Booths, 0, other);

  // Answer 2 is "Dog" and counts in VoteCount[1]; caller C2 is user record 2 and so marks
  // Voted[2].
  data::Vote vote = data::CountVote(files_, caller_, 0, seen, 2);
  EXPECT_EQ(vote.Result, VoteResult::Counted);
  EXPECT_EQ(vote.Record, 0u);
  data::BoothRecord now = data::ReadBooth(files_.Booths, 0);
  EXPECT_EQ(now.VoteCount[0], 1);
  EXPECT_EQ(now.VoteCount[1], 1);
  EXPECT_EQ(now.Voted[5], 1);
  EXPECT_EQ(now.Voted[2], 1);
  // The returned booth must equal the one on disk, with the other node's vote included, so it can
  // be shown without another read.
  EXPECT_EQ(datatest::EncodeBooth(vote.Booth), datatest::EncodeBooth(now));
}

TEST_F(VotesTest, VotesThatMustNotCountWriteNothing) {
  const data::BoothRecord seen = data::ReadBooth(files_.Booths, 0);
  struct Case {
    const char* what;
    int answer;
    bool votedElsewhere;
    VoteResult want;
  };
  // Pets has three answers, so 1 to 3 are valid. Answer 0 would index VoteCount[-1], and 4 would
  // count for an entry past the end of the list.
  const Case cases[] = {
      {"voted meanwhile on another node", 1, true, VoteResult::AlreadyVoted},
      {"answer 0", 0, false, VoteResult::NoSuchAnswer},
      {"past the last answer", 4, false, VoteResult::NoSuchAnswer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from seen, so the mark set by the first does not turn the others into
    // AlreadyVoted.
    data::BoothRecord disk = seen;
    disk.Voted[2] = c.votedElsewhere ? 1 : 0;
    data::WriteBooth(files_.Booths, 0, disk);
    const Bytes before = ReadFileBytes("PLARK.DAT");
    EXPECT_EQ(data::CountVote(files_, caller_, 0, seen, c.answer).Result, c.want);
    EXPECT_EQ(ReadFileBytes("PLARK.DAT"), before);
  }
}

TEST_F(VotesTest, ABoothMovedDownByADeletionIsFoundAgain) {
  data::AppendBooth(files_.Booths, MakeBooth("Third", {0}));
  const data::BoothRecord seen = data::ReadBooth(files_.Booths, 1);  // Food
  data::DeleteBooth(files_.Booths, 0);                               // the setup deletes Pets

  // The caller still asks for number 1, which is now Third. The booth is recognised by its content
  // at 0, and Record reports that new number.
  data::Vote vote = data::CountVote(files_, caller_, 1, seen, 2);
  EXPECT_EQ(vote.Result, VoteResult::Counted);
  EXPECT_EQ(vote.Record, 0u);
  EXPECT_EQ(data::ReadBooth(files_.Booths, 0).VoteCount[1], 1);
  EXPECT_EQ(data::ReadBooth(files_.Booths, 1).Voted[2], 0);  // Third is untouched
}

TEST_F(VotesTest, ABoothThatIsGoneOrReplacedCountsNothing) {
  const data::BoothRecord seen = data::ReadBooth(files_.Booths, 1);
  data::DeleteBooth(files_.Booths, 1);
  const Bytes before = ReadFileBytes("PLARK.DAT");
  EXPECT_EQ(data::CountVote(files_, caller_, 1, seen, 1).Result, VoteResult::BoothGone);
  EXPECT_EQ(ReadFileBytes("PLARK.DAT"), before);

  // Another booth now at the same number, same topic, other answers.
  data::BoothRecord impostor = seen;
  // The deletion left Pets at 0, so this booth lands at number 1 again. No answer texts are passed
  // to CountVote here, so the changed AnswerPos is what tells it from the booth the caller saw,
  // although the topic is the same.
  impostor.AnswerPos[0] = 0;
  data::AppendBooth(files_.Booths, impostor);
  EXPECT_EQ(data::CountVote(files_, caller_, 1, seen, 1).Result, VoteResult::BoothGone);
}

TEST_F(VotesTest, AnswersAddedOnAnotherNodeKeepTheBoothRecognised) {
  const data::BoothRecord seen = data::ReadBooth(files_.Booths, 1);
  data::Caller other;
  other.User.Name.Set("C4");
  other.UserIndex = 4;
  // Adding an answer also votes for it: "Bread" becomes entry 2 with one vote, C4's byte is set,
  // and the end mark -1 moves to entry 3. The old copy, with two answers, must still match the
  // longer list.
  ASSERT_EQ(data::AddOwnAnswer(files_, other, 1, seen, "Bread").Result, VoteResult::Counted);

  EXPECT_EQ(data::CountVote(files_, caller_, 1, seen, 1).Result, VoteResult::Counted);
  data::BoothWithAnswers now = data::ReadBoothAndAnswers(files_, 1);
  EXPECT_EQ(now.Answers, (std::vector<std::string>{"Soup", "Rice", "Bread"}));
  EXPECT_EQ(now.Booth.VoteCount[0], 1);
  EXPECT_EQ(now.Booth.VoteCount[2], 1);
  EXPECT_EQ(now.Booth.AnswerPos[3], -1);
  EXPECT_EQ(now.Booth.Voted[4], 1);
  EXPECT_EQ(now.Booth.Voted[2], 1);
}

TEST_F(VotesTest, OwnAnswersUpToSixtyFour) {
  std::vector<std::string> answers;
  // 63 answers leave exactly one free entry, index 63.
  for (int j = 1; j <= 63; ++j) answers.push_back(std::string("A").append(std::to_string(j)));
  data::BoothRecord booth = MakeBooth("Crowded");
  data::AddBooth(files_, booth, answers);  // record 2, 63 answers

  data::BoothRecord seen = data::ReadBooth(files_.Booths, 2);
  data::Vote vote = data::AddOwnAnswer(files_, caller_, 2, seen, "Mine");
  ASSERT_EQ(vote.Result, VoteResult::Counted);
  EXPECT_EQ(data::AnswerCount(vote.Booth), 64);  // entry 64 used, no end mark
  EXPECT_EQ(data::ReadAnswer(files_.Answers, vote.Booth.AnswerPos[63]), "Mine");
  EXPECT_EQ(vote.Booth.VoteCount[63], 1);

  // Full: another caller's own answer has no room and leaves both files alone.
  data::Caller other;
  // This has to be someone who has not voted; with caller_ the refusal could come from the earlier
  // vote instead of the full list.
  other.User.Name.Set("C3");
  other.UserIndex = 3;
  const Bytes booths = ReadFileBytes("PLARK.DAT");
  // Both files are compared, since an answer text written before the room was checked would show
  // up here and not in the booth file.
  const Bytes answerFile = ReadFileBytes("PLARK.ASW");
  EXPECT_EQ(data::AddOwnAnswer(files_, other, 2, vote.Booth, "No room").Result, VoteResult::NoRoom);
  EXPECT_EQ(ReadFileBytes("PLARK.DAT"), booths);
  EXPECT_EQ(ReadFileBytes("PLARK.ASW"), answerFile);
}

TEST_F(VotesTest, ACallerMovedByAnotherNodesCleanupMarksItsOwnByte) {
  // C0 expires on another node; its cleanup moves C2 to record 1.
  Bytes users = ReadFileBytes("PLARK.USR");
  data::UserRecord c0 = datatest::UserAt(users, 0);
  // That is 437 days before Today(), well past the 60 given to the cleanup, while the other five
  // callers stay.
  c0.LastUsed = common::PackDateTime(2025, 1, 1);
  {
    // A second set of open files on the same data plays the other node and is closed at the end of
    // this block.
    data::DataFiles node2;
    data::OpenDataFiles(node2);
    std::array<uint8_t, 512> bytes;
    c0.Encode(bytes);
    node2.Users.WriteAt(0, bytes.data(), bytes.size());
    EXPECT_EQ(data::CleanupUsersOn(node2.Users, node2.Booths, 60, common::PackedDayNumber(Today())),
              1u);
  }
  // The booth is read after the cleanup, so the caller's index is the one stale thing: caller_
  // still says 2. CountVote has to correct it to 1 before it marks a byte, or C3 would be recorded
  // as the voter.
  const data::BoothRecord seen = data::ReadBooth(files_.Booths, 0);
  ASSERT_EQ(data::CountVote(files_, caller_, 0, seen, 3).Result, VoteResult::Counted);
  EXPECT_EQ(caller_.UserIndex, 1);
  data::BoothRecord now = data::ReadBooth(files_.Booths, 0);
  EXPECT_EQ(now.Voted[1], 1);
  EXPECT_EQ(now.Voted[2], 0);  // now C3's byte
}

}  // namespace
