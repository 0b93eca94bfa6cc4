/*
 * Runs caller lookup and saving against a PLARK.USR of 512-byte records, then compares the file's
 * bytes with records built by the test helpers. A test that needs existing users writes the file
 * first, then calls Open(), then usually Find(), which goes through door::AdmitCaller and so
 * covers both the data layer and the screen shown on refusal. The fixture shares one open file,
 * one hand-driven clock and one recorded output, so stamps and texts can be compared exactly. Some
 * tests move records under a caller and check that the name, not the old index, decides.
 */
#include "data/data_users.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/dates.h"
#include "data/data_files.h"
#include "data/data_record_mover.h"
#include "door/user_limit.h"
#include "tests/unit/data_test_dir.h"

namespace {

using datatest::Append;
using datatest::Bytes;
using datatest::EncodeUser;
using datatest::EndCode;
using datatest::ReadFileBytes;
using datatest::UserAt;
using datatest::WriteFileBytes;

// A year before the fixture's clock, so a stamped record can be told from one left alone.
const uint32_t kLastYear = common::PackDateTime(2025, 3, 14, 9, 0, 0);

// Keeps clears and text lines in one list, so a test checks their order as well as their wording.
class RecordingOutput : public door::LineOutput {
 public:
  void ClearScreen() override { lines.push_back("<clear>"); }
  void ShowLine(std::string_view text) override { lines.emplace_back(text); }
  std::vector<std::string> lines;
};

class UsersTest : public datatest::DataDir {
 protected:
  // A user file of records named "User 0", "User 1", ...
  void WriteUsers(int count) {
    Bytes file;
    for (int i = 0; i < count; ++i)
      Append(file, EncodeUser("User " + std::to_string(i), kLastYear));
    WriteFileBytes("PLARK.USR", file);
  }
  // Starts from a blank Caller at each call, so nothing carries over from an earlier lookup. A
  // refusal ends the door instead of returning, which is why tests wrap that case in EndCode.
  data::Caller Find(std::string_view name) {
    data::Caller caller;
    door::AdmitCaller(users_, caller, name, clock_, out_);
    return caller;
  }
  void Open() { data::OpenOrCreate(users_, data::kUserFileName, data::UserRecord::kSize); }

  host::ManualClock clock_{{2026, 3, 14, 12, 30, 0, 0, 6}};
  host::DosFile users_;
  RecordingOutput out_;
};

TEST_F(UsersTest, TheFirstCallerBecomesRecordZero) {
  Open();
  data::Caller caller = Find("Jane Q. Public");
  EXPECT_EQ(caller.UserIndex, 0);
  Bytes file = ReadFileBytes("PLARK.USR");
  ASSERT_EQ(file.size(), 512u);
  EXPECT_EQ(UserAt(file, 0).Name.Text(), "Jane Q. Public");
  EXPECT_EQ(UserAt(file, 0).LastUsed, common::PackDateTime(2026, 3, 14, 12, 30, 0));
  // The whole record is compared, so a stray value in a field not checked above would fail too.
  EXPECT_EQ(file, EncodeUser("Jane Q. Public", common::PackDateTime(2026, 3, 14, 12, 30, 0)));
}

// The cut at 30 keeps "Bartholomew Maximilian Fitzger", so names that differ after that share
// record 1. A trailing space counts: "John Doe " matches neither record and is appended as record
// 2.
TEST_F(UsersTest, NamesMatchWithoutCaseAndCutToThirty) {
  const std::string longName = "Bartholomew Maximilian Fitzgerald-Smythe";  // 40 characters
  Bytes file;
  Append(file, EncodeUser("JOHN DOE", kLastYear));
  Append(file, EncodeUser(longName.substr(0, 30), kLastYear));
  WriteFileBytes("PLARK.USR", file);
  Open();

  struct Case {
    const char* name;
    int32_t want;
  };
  const Case cases[] = {
      {"john doe", 0},
      {"John Doe", 0},
      {"BARTHOLOMEW MAXIMILIAN FITZGERALD-SMYTHE", 1},
      {"bartholomew maximilian fitzgerOTHER", 1},  // differs after 30 only
      {"John Doe ", 2},                            // a new caller
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Find(c.name).UserIndex, c.want);
  }
  EXPECT_EQ(UserAt(ReadFileBytes("PLARK.USR"), 2).Name.Text(), "John Doe ");
}

TEST_F(UsersTest, ALongNameFindsTheRecordOfItsFirstVisit) {
  const std::string longName = "Bartholomew Maximilian Fitzgerald-Smythe";
  Open();
  data::Caller first = Find(longName);
  // The name has to be cut before it is compared: the full 40 characters cannot equal the stored
  // 30, and this visit would add a second record.
  data::Caller again = Find(longName);
  EXPECT_EQ(first.UserIndex, 0);
  EXPECT_EQ(again.UserIndex, 0);
  EXPECT_EQ(again.User.Name.Text(), longName.substr(0, 30));
  EXPECT_EQ(ReadFileBytes("PLARK.USR").size(), 512u);
}

TEST_F(UsersTest, AtTwoThousandAKnownCallerGetsInAndANewOneIsTurnedAway) {
  WriteUsers(2000);
  const Bytes before = ReadFileBytes("PLARK.USR");
  Open();
  // Index 1999 is the 2000th record: a full file still admits a caller already in it.
  EXPECT_EQ(Find("user 1999").UserIndex, 1999);
  EXPECT_TRUE(out_.lines.empty());

  EXPECT_EQ(EndCode([&] { Find("Newcomer"); }), 0);
  const std::vector<std::string> want = {
      "<clear>",
      "\x1b[0;31m\xC4\xC4\x1b[1m[\x1b[37mPollark Error\x1b[31m]\x1b[0;31m" +
          std::string(60, '\xC4'),
      " \x1b[1m\xFE \x1b[37mSorry, there is a maximum of 2000 users in Pollark",
      " \x1b[1m\xFE \x1b[37mYou have exceeded this limit, returning to BBS...",
      "\x1b[0;31m" + std::string(79, '\xC4'),
  };
  EXPECT_EQ(out_.lines, want);
  EXPECT_EQ(ReadFileBytes("PLARK.USR"), before);
}

TEST_F(UsersTest, RecordsBeyondTwoThousandAreNoCallers) {
  // Indexes 2000 to 2002 lie past the limit. The search leaves them out, so "User 2001" counts as
  // new, meets a full file and is refused.
  WriteUsers(2003);
  const Bytes before = ReadFileBytes("PLARK.USR");
  Open();
  EXPECT_EQ(Find("User 10").UserIndex, 10);
  // Record 2001 has no Voted byte in any booth: its caller is turned away.
  EXPECT_EQ(EndCode([&] { Find("User 2001"); }), 0);
  EXPECT_EQ(ReadFileBytes("PLARK.USR"), before);
}

TEST_F(UsersTest, JustBelowTheLimitANewCallerIsAdded) {
  WriteUsers(1999);
  Open();
  EXPECT_EQ(Find("Newcomer").UserIndex, 1999);
  EXPECT_EQ(ReadFileBytes("PLARK.USR").size(), 2000u * 512);
}

TEST_F(UsersTest, AUserFileCutInsideARecord) {
  WriteUsers(2);
  Bytes file = ReadFileBytes("PLARK.USR");
  // The file is now 1124 bytes: two whole records and 100 bytes over. The count rounds down to 2,
  // so the new record starts at offset 1024, covers the remnant and leaves 1536 bytes.
  Append(file, Bytes(100, 'j'));
  WriteFileBytes("PLARK.USR", file);
  Open();
  EXPECT_EQ(Find("User 1").UserIndex, 1);
  EXPECT_EQ(Find("Newcomer").UserIndex, 2);  // over the part record
  file = ReadFileBytes("PLARK.USR");
  ASSERT_EQ(file.size(), 3u * 512);
  EXPECT_EQ(UserAt(file, 2).Name.Text(), "Newcomer");
}

TEST_F(UsersTest, ACallerMovedOrRemovedByAnotherNodeIsFoundAgain) {
  WriteUsers(8);
  Open();
  data::Caller caller = Find("User 5");
  ASSERT_EQ(caller.UserIndex, 5);

  // Another node's cleanup removes record 2: the caller is now at 4.
  data::CutRecords(users_, 2, 1, 2560);
  {
    // The lock lives until the end of this block, so it is released before the next cut and the
    // save.
    auto lock = data::LockUserFile(users_);
    // The caller still holds index 5, where "User 6" now sits, so the index alone would pick the
    // wrong person.
    EXPECT_TRUE(data::ResolveCallerLocked(users_, caller));
  }
  EXPECT_EQ(caller.UserIndex, 4);

  // Then the caller's own record goes: the caller is added again at the end.
  data::CutRecords(users_, 4, 1, 2560);
  // Six records are left, 0 to 5, and none is "User 5", so the save appends at index 6.
  data::SaveUser(users_, caller, clock_);
  EXPECT_EQ(caller.UserIndex, 6);
  Bytes file = ReadFileBytes("PLARK.USR");
  ASSERT_EQ(file.size(), 7u * 512);
  EXPECT_EQ(UserAt(file, 6).Name.Text(), "User 5");
  EXPECT_EQ(UserAt(file, 6).LastUsed, common::PackedNow(clock_));
}

TEST_F(UsersTest, SaveUserStampsOnlyTheCallersRecord) {
  WriteUsers(3);
  Open();
  data::Caller caller = Find("USER 1");
  // Three days and 61 seconds on is 17 March, 12:31:01. The stamp expected below is 12:31:00, as
  // the packed time drops the odd second.
  clock_.Advance(3 * 86400.0 + 61);
  data::SaveUser(users_, caller, clock_);

  Bytes file = ReadFileBytes("PLARK.USR");
  Bytes want;
  Append(want, EncodeUser("User 0", kLastYear));
  Append(want, EncodeUser("User 1", common::PackDateTime(2026, 3, 17, 12, 31, 0)));
  Append(want, EncodeUser("User 2", kLastYear));
  EXPECT_EQ(file, want);
}

TEST_F(UsersTest, TheDataLayerReportsAFullUserFileAndLeavesTheScreenToTheDoor) {
  WriteUsers(1999);
  Open();
  data::Caller known, added, refused;
  EXPECT_EQ(data::FindOrAddUser(users_, known, "user 5", clock_), data::UserLookup::Found);
  EXPECT_EQ(known.UserIndex, 5);
  EXPECT_EQ(data::FindOrAddUser(users_, added, "Newcomer", clock_), data::UserLookup::Added);
  EXPECT_EQ(added.UserIndex, 1999);
  const Bytes before = ReadFileBytes("PLARK.USR");
  // "Newcomer" took the last free place, so the same file now refuses. Here the refusal is a
  // return value with UserIndex at -1; AdmitCaller is what turns it into a message and an exit.
  EXPECT_EQ(data::FindOrAddUser(users_, refused, "Late Comer", clock_),
            data::UserLookup::UserFileFull);
  EXPECT_EQ(refused.UserIndex, -1);
  EXPECT_EQ(ReadFileBytes("PLARK.USR"), before);
  EXPECT_TRUE(out_.lines.empty());
}

}  // namespace
