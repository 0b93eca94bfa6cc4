// The booth list's write-back of an edit while a door on another node changes
// the same booth, and the setup refusing data files it may only read.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "data/data_files.h"
#include "data/data_users.h"
#include "data/data_votes.h"
#include "host/dos_file.h"
#include "host/exit.h"
#include "setup/booth_list.h"
#include "setup/pack_datafile.h"
#include "setup/topic_editor.h"
#include "setup_test_files.h"

namespace {

using datatest::Bytes;
using datatest::ReadFileBytes;
using datatest::WriteFileBytes;

// A scripted console that runs `race` once, just before the key read when
// `raceAtKeysLeft` keys are left: what another node does while the sysop is
// in the middle of an edit.
class RacingConsole : public setuptest::FakeConsole {
 public:
  host::KeyWord ReadKey() override {
    if (race && KeysLeft() == raceAtKeysLeft) {
      auto run = std::move(race);
      race = nullptr;
      run();
    }
    return FakeConsole::ReadKey();
  }
  std::function<void()> race;
  size_t raceAtKeysLeft = 0;
};

class EditRaceTest : public datatest::DataDir {
 protected:
  void SetUp() override {
    DataDir::SetUp();
    Fresh();
  }

  // The files and the console as a test starts.
  void Fresh() {
    term_ = std::make_unique<RacingConsole>();
    state_ = std::make_unique<setup::SetupState>(*term_);
    setuptest::AnswerFile answers;
    soup_ = answers.Add("Soup");
    rice_ = answers.Add("Rice");
    WriteFileBytes("PLARK.ASW", answers.bytes);
    WriteFileBytes("PLARK.DAT",
                   setuptest::BoothFile({setuptest::Booth("Lunch", {soup_, rice_}, {3, 4}),
                                         setuptest::Booth("Dinner", {soup_})}));
  }

  // Enter edits the first booth, its topic becomes "New topic"; `more` runs
  // in the topic editor; the race comes as the last Esc leaves it.
  void EditFirstBooth(const std::string& more, std::function<void()> race) {
    term_->Script("\rA\x19New topic\r" + more + "\x1B");
    term_->race = std::move(race);
    term_->raceAtKeysLeft = 1;
    // The script ends in the booth list, or in the error box when one is shown.
    EXPECT_THROW(setup::BoothOperations(*state_), setuptest::OutOfKeys);
  }

  bool BoxShown() const {
    return term_->Text(1, 11, 80).find("Booth changed meanwhile - edits not saved") !=
           std::string::npos;
  }

  std::unique_ptr<RacingConsole> term_;
  std::unique_ptr<setup::SetupState> state_;
  int32_t soup_ = 0, rice_ = 0;
};

// A door's "Other" answer: appended, voted for, the caller's Voted byte set.
data::BoothRecord DoorAddsOther(uint32_t record) {
  data::DataFiles files;
  data::OpenDataFiles(files);
  data::Caller caller;
  caller.User.Name.Set("Door Caller");
  data::BoothRecord seen = data::ReadBooth(files.Booths, record);
  data::Vote vote = data::AddOwnAnswer(files, caller, record, seen, "Pasta");
  EXPECT_EQ(vote.Result, data::VoteResult::Counted);
  return vote.Booth;
}

TEST_F(EditRaceTest, TopicEditedWhileADoorAddsAnAnswerKeepsBoth) {
  data::BoothRecord byDoor;
  EditFirstBooth("D", [&] { byDoor = DoorAddsOther(0); });
  EXPECT_FALSE(BoxShown());

  data::BoothRecord expected = byDoor;
  expected.Topic.Set("New topic");
  expected.AllowNew = byDoor.AllowNew == 0 ? 1 : 0;
  const data::BoothRecord now = setuptest::ReadBoothFile()[0];
  EXPECT_EQ(datatest::EncodeBooth(now), datatest::EncodeBooth(expected));
  ASSERT_EQ(data::AnswerCount(now), 3);
  EXPECT_EQ(setuptest::AnswerAt(ReadFileBytes("PLARK.ASW"), now.AnswerPos[2]), "Pasta");
  EXPECT_EQ(now.VoteCount[0], 3);
  EXPECT_EQ(now.VoteCount[2], 1);
}

TEST_F(EditRaceTest, AnswersRewrittenWithNoRaceAreWritten) {
  EditFirstBooth(
      "Ev\r\x19"
      "Beans\r\x1B",
      nullptr);  // "Rice" becomes "Beans"
  EXPECT_FALSE(BoxShown());
  const data::BoothRecord now = setuptest::ReadBoothFile()[0];
  EXPECT_EQ(now.Topic.Text(), "New topic");
  ASSERT_EQ(data::AnswerCount(now), 2);
  const Bytes answers = ReadFileBytes("PLARK.ASW");
  EXPECT_EQ(setuptest::AnswerAt(answers, now.AnswerPos[0]), "Soup");
  EXPECT_EQ(setuptest::AnswerAt(answers, now.AnswerPos[1]), "Beans");
  EXPECT_EQ(now.VoteCount[1], 4);
}

// Whatever else changed the booth, the sysop's edits are not written over
// it, and the sysop is told.
TEST_F(EditRaceTest, AnyOtherChangeMeanwhileWritesNothingAndSaysSo) {
  struct Case {
    const char* name;
    std::string more;  // keys in the topic editor before it is left
    std::function<void()> change;
  };
  const Case cases[] = {
      // The answer editor's list would drop the door's new answer.
      {"answers rewritten and a door added one", "E\x1B", [] { DoorAddsOther(0); }},
      {"question changed by another setup", "",
       [] {
         host::DosFile booths;
         booths.Open(data::kBoothFileName, host::DosFile::Mode::Reset, data::BoothRecord::kSize);
         data::BoothRecord b = data::ReadBooth(booths, 0);
         b.Question.Set("Changed elsewhere");
         data::WriteBooth(booths, 0, b);
       }},
      {"booth deleted, the next one in its place", "",
       [] {
         host::DosFile booths;
         booths.Open(data::kBoothFileName, host::DosFile::Mode::Reset, data::BoothRecord::kSize);
         data::DeleteBooth(booths, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    Bytes afterChange;
    EditFirstBooth(c.more, [&] {
      c.change();
      afterChange = ReadFileBytes("PLARK.DAT");
    });
    EXPECT_TRUE(BoxShown());
    EXPECT_EQ(ReadFileBytes("PLARK.DAT"), afterChange);
  }
}

TEST_F(EditRaceTest, LastBoothDeletedMeanwhileLeavesAnEmptyList) {
  WriteFileBytes("PLARK.DAT", setuptest::BoothFile({setuptest::Booth("Lunch", {soup_, rice_})}));
  term_->Script(
      "\rA\x19New topic\r\x1B"
      " ");  // the space closes the box
  term_->race = [] {
    host::DosFile booths;
    booths.Open(data::kBoothFileName, host::DosFile::Mode::Reset, data::BoothRecord::kSize);
    data::DeleteBooth(booths, 0);
  };
  term_->raceAtKeysLeft = 2;
  EXPECT_THROW(setup::BoothOperations(*state_), setuptest::OutOfKeys);
  EXPECT_TRUE(ReadFileBytes("PLARK.DAT").empty());
  EXPECT_EQ(term_->Text(5, 7, 10), std::string(10, ' '));  // no booth line left
}

// --- Read-only data files ---------------------------------------------------

class ReadOnlyTest : public EditRaceTest {
 protected:
  void SetUp() override {
    EditRaceTest::SetUp();
    std::filesystem::permissions(dir_, std::filesystem::perms::all);
    ::chmod("PLARK.DAT", 0666);
    ::chmod("PLARK.ASW", 0666);
  }
};

// Every screen that changes a data file refuses one it may only read as it
// opens it, before anything is written or the sysop types an edit that could
// not be kept: a box says so, a key closes it, and the setup goes on.
TEST_F(ReadOnlyTest, ScreensThatChangeADataFileShowAReadOnlyOneAndGoOn) {
  struct Case {
    const char* file;
    const char* keys;  // the last but `boxKeysLeft` closes the box
    size_t boxKeysLeft;
    const char* message;
  };
  const Case cases[] = {
      {"PLARK.DAT", " ", 1, "Datafile cannot be written"},
      {"PLARK.ASW", "\rE \x1B\x1B", 3, "Answer file cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " keys " + c.keys);
    Fresh();
    const Bytes booths = ReadFileBytes("PLARK.DAT"), answers = ReadFileBytes("PLARK.ASW");
    ::chmod(c.file, 0444);
    term_->Script(c.keys);
    EXPECT_EQ(datatest::ExitCodeAsNobody([&] {
                bool shown = false;
                term_->race = [&] {
                  shown = term_->Text(1, 11, 80).find(c.message) != std::string::npos;
                };
                term_->raceAtKeysLeft = c.boxKeysLeft;
                setup::BoothOperations(*state_);
                if (!shown) ::_exit(96);
                if (term_->KeysLeft() != 0) ::_exit(95);
              }),
              0);
    EXPECT_EQ(ReadFileBytes("PLARK.DAT"), booths);
    EXPECT_EQ(ReadFileBytes("PLARK.ASW"), answers);
    ::chmod(c.file, 0666);
  }
}

// Packing either file is refused before any copy is made.
TEST_F(ReadOnlyTest, PackingRefusesAReadOnlyFile) {
  for (const char* file : {"PLARK.DAT", "PLARK.ASW"}) {
    SCOPED_TRACE(file);
    Fresh();
    const Bytes booths = ReadFileBytes("PLARK.DAT"), answers = ReadFileBytes("PLARK.ASW");
    ::chmod(file, 0444);
    EXPECT_EQ(datatest::ExitCodeAsNobody([&] {
                if (setup::PackAnswerFile() != setup::PackResult::NotWritable) ::_exit(96);
              }),
              0);
    EXPECT_EQ(ReadFileBytes("PLARK.DAT"), booths);
    EXPECT_EQ(ReadFileBytes("PLARK.ASW"), answers);
    EXPECT_FALSE(std::filesystem::exists("PLARK.A$W"));
    ::chmod(file, 0666);
  }
}

}  // namespace
