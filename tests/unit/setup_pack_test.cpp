// Packing the answer file: exactly the answers the booths point to, once
// per reference, in booth and answer order, from byte 0.

#include "setup/pack_datafile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "data/data_files.h"
#include "setup_test_files.h"
#include "tests/harness/lock_waiter.h"

namespace {

using setuptest::AnswerAt;
using setuptest::AnswerFile;
using setuptest::Booth;

class PackTest : public setuptest::SetupTest {};

// An answer is a length byte and its characters, so the packed positions are running sums: Red 0,
// Blue 4, North 9, South 15, East 21, West 26, and the file ends at 31. The stale answers lie
// before, between and after the used ones, so each position has to move.
TEST_F(PackTest, ThreeBoothsAmongStaleCopiesKeepExactlyTheirSixAnswers) {
  AnswerFile asw;
  asw.Add("stale one");
  int32_t a1 = asw.Add("Red");
  asw.Add("stale two, a longer one");
  int32_t a2 = asw.Add("Blue");
  int32_t c1 = asw.Add("North"), c2 = asw.Add("South");
  asw.Add("stale three");
  int32_t c3 = asw.Add("East"), c4 = asw.Add("West");
  std::vector<data::BoothRecord> booths = {Booth("colours", {a1, a2}, {3, 4}), Booth("empty", {}),
                                           Booth("compass", {c1, c2, c3, c4}, {1, 0, 2, 5})};
  // -1 ends a booth's answer list; packing must neither follow nor change what stands behind it.
  booths[1].AnswerPos[0] = -1;
  booths[1].AnswerPos[5] = 77;  // after the end mark: not an answer, kept as it is
  datatest::WriteFileBytes("PLARK.DAT", setuptest::BoothFile(booths));
  datatest::WriteFileBytes("PLARK.ASW", asw.bytes);

  ASSERT_EQ(setup::PackAnswerFile(), setup::PackResult::Packed);

  datatest::Bytes packed = datatest::ReadFileBytes("PLARK.ASW");
  auto after = setuptest::ReadBoothFile();
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(std::vector<int32_t>(after[0].AnswerPos.begin(), after[0].AnswerPos.begin() + 3),
            (std::vector<int32_t>{0, 4, -1}));
  EXPECT_EQ(after[1].AnswerPos[0], -1);
  EXPECT_EQ(after[1].AnswerPos[5], 77);
  EXPECT_EQ(std::vector<int32_t>(after[2].AnswerPos.begin(), after[2].AnswerPos.begin() + 5),
            (std::vector<int32_t>{9, 15, 21, 26, -1}));
  EXPECT_EQ(AnswerAt(packed, 0), "Red");
  EXPECT_EQ(AnswerAt(packed, 4), "Blue");
  EXPECT_EQ(AnswerAt(packed, 26), "West");
  EXPECT_EQ(packed.size(), 31u);
  // Everything else of the booths is untouched.
  EXPECT_EQ(after[2].VoteCount, booths[2].VoteCount);
  EXPECT_EQ(after[0].Topic.Text(), "colours");
  EXPECT_FALSE(host::FileExists("PLARK.A$W"));
}

// Packing copies once per reference and does not look for duplicates: "Same" takes five bytes, so
// the copies start at 0 and 5 and the file has ten.
TEST_F(PackTest, TwoBoothsSharingAPositionEachGetTheirOwnCopy) {
  AnswerFile asw;
  int32_t shared = asw.Add("Same");
  datatest::WriteFileBytes("PLARK.DAT",
                           setuptest::BoothFile({Booth("a", {shared}), Booth("b", {shared})}));
  datatest::WriteFileBytes("PLARK.ASW", asw.bytes);
  ASSERT_EQ(setup::PackAnswerFile(), setup::PackResult::Packed);
  auto after = setuptest::ReadBoothFile();
  EXPECT_EQ(after[0].AnswerPos[0], 0);
  EXPECT_EQ(after[1].AnswerPos[0], 5);
  EXPECT_EQ(datatest::ReadFileBytes("PLARK.ASW").size(), 10u);
}

TEST_F(PackTest, AnEmptyBoothFileLeavesAnEmptyAnswerFile) {
  AnswerFile asw;
  asw.Add("nobody points here");
  datatest::WriteFileBytes("PLARK.DAT", {});
  datatest::WriteFileBytes("PLARK.ASW", asw.bytes);
  ASSERT_EQ(setup::PackAnswerFile(), setup::PackResult::Packed);
  EXPECT_TRUE(datatest::ReadFileBytes("PLARK.ASW").empty());
}

TEST_F(PackTest, AnAnswerPositionPastTheEndBecomesAnEmptyAnswer) {
  AnswerFile asw;
  int32_t ok = asw.Add("fine");
  datatest::WriteFileBytes("PLARK.DAT", setuptest::BoothFile({Booth("a", {ok, 5000})}));
  datatest::WriteFileBytes("PLARK.ASW", asw.bytes);
  ASSERT_EQ(setup::PackAnswerFile(), setup::PackResult::Packed);
  datatest::Bytes packed = datatest::ReadFileBytes("PLARK.ASW");
  // The position 5000 is replaced by a lone zero length byte, so the booth keeps two answers and
  // the votes stay lined up with them.
  EXPECT_EQ(packed, (datatest::Bytes{4, 'f', 'i', 'n', 'e', 0}));
}

TEST_F(PackTest, MissingFilesChangeNothingOnDisk) {
  // The booth file is looked for first: with both missing, it is the one reported. Neither failure
  // may create a file or touch the booth's position.
  EXPECT_EQ(setup::PackAnswerFile(), setup::PackResult::NoBoothFile);
  datatest::WriteFileBytes("PLARK.DAT", setuptest::BoothFile({Booth("a", {0})}));
  EXPECT_EQ(setup::PackAnswerFile(), setup::PackResult::NoAnswerFile);
  EXPECT_FALSE(host::FileExists("PLARK.ASW"));
  EXPECT_FALSE(host::FileExists("PLARK.A$W"));
  EXPECT_EQ(setuptest::ReadBoothFile()[0].AnswerPos[0], 0);
}

TEST_F(PackTest, TheQuestionTakesOnlyYNOrEnter) {
  AnswerFile asw;
  int32_t a = asw.Add("x");
  asw.Add("stale");
  datatest::WriteFileBytes("PLARK.DAT", setuptest::BoothFile({Booth("a", {a})}));
  datatest::WriteFileBytes("PLARK.ASW", asw.bytes);
  State().config.PackPending = 1;

  // Script turns 'v' into the Down key. Only the final 'n' may answer: had an earlier key closed
  // the question, the keys left over would be read by the second call below, and its Enter would
  // not be the answer.
  console_.Script("q1v\x1bn");
  setup::PackDatafile(State());
  EXPECT_EQ(State().config.PackPending, 1);
  // "x" takes two bytes and "stale" six, so 8 means nothing was packed; after the Enter below only
  // the 2 bytes of "x" remain.
  EXPECT_EQ(datatest::ReadFileBytes("PLARK.ASW").size(), 8u);
  EXPECT_EQ(console_.Text(21, 14, 24), "Pack datafile now? (Y/N)");
  EXPECT_EQ(Screen().CharAt(18, 9), 0xC9);
  // Column 61 is checked at top, middle and bottom, so the right edge must be one straight line of
  // code page 437 double-line characters.
  EXPECT_EQ(Screen().CharAt(61, 9), 0xBB);  // the corner meets the sides
  EXPECT_EQ(Screen().CharAt(61, 12), 0xBA);
  EXPECT_EQ(Screen().CharAt(61, 15), 0xBC);
  EXPECT_NE(Screen().AttrAt(38, 9) & 0x80, 0);  // "Packing " blinks

  console_.Script("\r");
  setup::PackDatafile(State());
  EXPECT_EQ(State().config.PackPending, 0);
  EXPECT_EQ(datatest::ReadFileBytes("PLARK.ASW").size(), 2u);
}

TEST_F(PackTest, YesWithNoBoothFileStillClearsThePendingFlag) {
  State().config.PackPending = 1;
  console_.Script("y");
  // The script holds only the 'y', so OutOfKeys comes from the wait behind the message, which is
  // still on the screen to be read.
  EXPECT_THROW(setup::PackDatafile(State()), setuptest::OutOfKeys);
  EXPECT_EQ(State().config.PackPending, 0);
  EXPECT_EQ(console_.Text(30, 11, 21), "No datafile available");
}

TEST_F(PackTest, WaitsForADoorThatHoldsABooth) {
  AnswerFile asw;
  asw.Add("stale");
  int32_t a = asw.Add("kept");
  datatest::WriteFileBytes("PLARK.DAT", setuptest::BoothFile({Booth("a", {a})}));
  datatest::WriteFileBytes("PLARK.ASW", asw.bytes);
  // Two pipes fix the order: the door reports on ready once it holds the record, and keeps it
  // until a byte comes on release.
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  // The fork comes before the packing thread is started, since a child gets a copy of the calling
  // thread only.
  pid_t door = ::fork();
  ASSERT_GE(door, 0);
  if (door == 0) {
    // Another node, voting: it holds the booth's record while it works.
    host::DosFile booths;
    if (booths.TryOpen("PLARK.DAT", host::DosFile::Mode::Reset, data::BoothRecord::kSize) != 0)
      ::_exit(1);
    // The lock has to stay in a named variable, so that it lives through the blocking read below.
    auto lock = data::LockBoothRecord(booths, 0);
    char c = 1;
    if (::write(ready[1], &c, 1) != 1) ::_exit(1);
    if (::read(release[0], &c, 1) < 0) ::_exit(1);
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  std::atomic<bool> done{false};
  // Packing blocks on the booth lock, so it runs in its own thread while this one stays free to
  // let the door go.
  std::thread packing([&] {
    setup::PackAnswerFile();
    done = true;
  });
  // The packing has reached the booth lock and waits there.
  EXPECT_TRUE(harness::WaitForLockWaiter(::getpid()));
  // Checked after the wait is seen and before the release; any later the packing could already be
  // through.
  EXPECT_FALSE(done);
  EXPECT_EQ(datatest::ReadFileBytes("PLARK.ASW"), asw.bytes);  // untouched while the door works
  // Must come before the join: the packing ends only once the door lets go of the booth.
  EXPECT_EQ(::write(release[1], &c, 1), 1);
  packing.join();
  int status = 0;
  ::waitpid(door, &status, 0);
  // Zero means the door opened the file, got its lock and left normally; its failure paths exit
  // with 1.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(datatest::ReadFileBytes("PLARK.ASW"), (datatest::Bytes{4, 'k', 'e', 'p', 't'}));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

}  // namespace
