/*
 * Drives the user cleanup on real files: callers whose last visit lies at least the given number
 * of calendar days back are dropped, later records close up, and the Voted bytes in the booth file
 * shift with them. The tests write PLARK.USR and PLARK.DAT, run the cleanup through freshly opened
 * DataFiles and judge the bytes left on disk. Most expectations are worked out by hand; the random
 * test takes them from a reference cleanup run on identical input.
 */
#include "data/data_cleanup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "common/dates.h"
#include "data/data_files.h"
#include "tests/unit/cleanup_reference.h"
#include "tests/unit/data_test_dir.h"

namespace {

using datatest::Append;
using datatest::BoothAt;
using datatest::Bytes;
using datatest::EncodeBooth;
using datatest::EncodeUser;
using datatest::MakeBooth;
using datatest::ReadFileBytes;
using datatest::UserAt;
using datatest::WriteFileBytes;

// Must stay the same day as the clock in Cleanup and the packed date in the random test, or the
// cases at the limit flip.
const std::chrono::sys_days kToday{std::chrono::year{2026} / 3 / 14};

// A packed date `days` days before today, at 23:58 so the time of day
// plainly does not count.
uint32_t DaysAgo(int days) {
  // Whole days are subtracted before the split into year, month and day, so 60 gives 2026-01-13. A
  // negative argument gives a future date: -3 is 2026-03-17.
  std::chrono::year_month_day date{kToday - std::chrono::days{days}};
  return common::PackDateTime(int(date.year()), int(unsigned(date.month())),
                              int(unsigned(date.day())), 23, 58, 0);
}

class CleanupTest : public datatest::DataDir {
 protected:
  // Returns the number of callers removed. The clock stands at 00:05, so a caller of DaysAgo(60)
  // is only 59 days and 7 minutes back: counting elapsed hours instead of calendar days would fail
  // the limit case.
  uint32_t Cleanup(int inactivityDays) {
    data::DataFiles files;
    data::OpenDataFiles(files);
    host::ManualClock clock({2026, 3, 14, 0, 5, 0, 0, 6});
    return data::CleanupUsers(files.Users, files.Booths, inactivityDays, clock);
  }
  std::vector<std::string> Names() {
    Bytes file = ReadFileBytes("PLARK.USR");
    std::vector<std::string> names;
    for (size_t r = 0; r < file.size() / 512; ++r) names.push_back(UserAt(file, r).Name.Text());
    return names;
  }
};

TEST_F(CleanupTest, AgesAtTheLimit) {
  struct Case {
    const char* what;
    int inactivityDays;
    uint32_t lastUsed;
    bool removed;
  };
  // A caller goes when age >= limit, with the age signed: tomorrow is -1 and survives even limit
  // 0, while today is 0 and does not.
  const Case cases[] = {
      {"exactly InactivityDays old", 60, DaysAgo(60), true},
      {"one day younger", 60, DaysAgo(59), false},
      {"long gone", 60, DaysAgo(4000), true},
      {"a date in the future", 60, DaysAgo(-3), false},
      {"a date in the future with limit 0", 0, DaysAgo(-1), false},
      {"today with limit 0", 0, DaysAgo(0), true},
      {"today with limit 1", 1, DaysAgo(0), false},
      {"across 2000-02-29", 60, common::PackDateTime(2000, 2, 29), true},
      {"no valid date at all", 64, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written anew for each case, since the cleanup before changed the files. Tested stands in the
    // middle, so its removal must pull the record behind it down.
    Bytes file;
    Append(file, EncodeUser("Stays", DaysAgo(0)));
    Append(file, EncodeUser("Tested", c.lastUsed));
    Append(file, EncodeUser("Stays too", DaysAgo(-5)));
    WriteFileBytes("PLARK.USR", file);
    WriteFileBytes("PLARK.DAT", {});
    const bool limitZero = c.inactivityDays == 0;  // then "Stays" goes as well
    Cleanup(c.inactivityDays);
    std::vector<std::string> want;
    if (!limitZero) want.push_back("Stays");
    if (!c.removed) want.push_back("Tested");
    want.push_back("Stays too");
    EXPECT_EQ(Names(), want);
  }
}

TEST_F(CleanupTest, VotesMoveDownWithTheirCallers) {
  // Callers 0..5; 1 and 3 expire. Booth flags per caller, byte 1999 set too.
  Bytes users;
  // With limit 60 the ages 90 and 61 go, so C2 moves down one place, C4 and C5 two.
  const int ages[] = {0, 90, 5, 61, 2, 1};
  for (int i = 0; i < 6; ++i)
    Append(users, EncodeUser(std::string("C").append(std::to_string(i)), DaysAgo(ages[i])));
  WriteFileBytes("PLARK.USR", users);
  data::BoothRecord booth = MakeBooth("Flags");
  const uint8_t flags[] = {1, 1, 0, 1, 1, 0};
  for (int i = 0; i < 6; ++i) booth.Voted[static_cast<size_t>(i)] = flags[i];
  booth.Voted[1999] = 1;
  // A removed caller's vote still counts: the 4 must survive although C1 and C3 go.
  booth.VoteCount[0] = 4;
  Bytes booths = EncodeBooth(booth);
  Append(booths, EncodeBooth(MakeBooth("Untouched")));
  WriteFileBytes("PLARK.DAT", booths);

  EXPECT_EQ(Cleanup(60), 2u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"C0", "C2", "C4", "C5"}));
  Bytes after = ReadFileBytes("PLARK.DAT");
  data::BoothRecord moved = BoothAt(after, 0);
  EXPECT_EQ(moved.Voted[0], 1);     // C0
  EXPECT_EQ(moved.Voted[1], 0);     // C2
  EXPECT_EQ(moved.Voted[2], 1);     // C4
  EXPECT_EQ(moved.Voted[3], 0);     // C5
  EXPECT_EQ(moved.Voted[1997], 1);  // two places down
  // The two places freed at the end must read 0, or later callers given those indexes would seem
  // to have voted.
  EXPECT_EQ(moved.Voted[1998], 0);
  EXPECT_EQ(moved.Voted[1999], 0);
  // Everything but the flags stays as it was.
  moved.Voted = booth.Voted;
  EXPECT_EQ(EncodeBooth(moved), EncodeBooth(booth));
  EXPECT_EQ(BoothAt(after, 1).Topic.Text(), "Untouched");
}

TEST_F(CleanupTest, NothingExpiredLeavesBothFilesAsTheyWere) {
  Bytes users;
  for (int i = 0; i < 5; ++i)
    Append(users, EncodeUser(std::string("C").append(std::to_string(i)), DaysAgo(i)));
  Append(users, Bytes(100, 0x33));  // a part record at the end stays too
  WriteFileBytes("PLARK.USR", users);
  data::BoothRecord booth = MakeBooth("Flags");
  // With the array full of ones, a shift by even one place would show as a 0 at the end.
  booth.Voted.fill(1);
  WriteFileBytes("PLARK.DAT", EncodeBooth(booth));

  EXPECT_EQ(Cleanup(60), 0u);
  EXPECT_EQ(ReadFileBytes("PLARK.USR"), users);
  EXPECT_EQ(ReadFileBytes("PLARK.DAT"), EncodeBooth(booth));
}

// Random files, some with more than 2000 callers or a part record at the
// end: the linear cleanup leaves exactly the bytes of the record-by-record one.
TEST_F(CleanupTest, LeavesTheFilesOfTheRecordByRecordCleanup) {
  // The fixed seed gives the same files on each run, so a failing round can be repeated.
  std::mt19937 random(20260314);
  struct Case {
    int users, booths, nearLimitPercent, rounds;
  };
  const Case cases[] = {{0, 3, 50, 1},    {1, 1, 100, 2},   {40, 0, 50, 2},
                        {300, 30, 50, 3}, {600, 12, 70, 2}, {2010, 3, 3, 1}};
  for (const Case& c : cases) {
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE(std::to_string(c.users) + " users, round " + std::to_string(round));
      const int inactivityDays = static_cast<int>(random() % 65);
      Bytes users;
      for (int i = 0; i < c.users; ++i) {
        // Caller 2005 is forced near the limit because it lies beyond the 2000 Voted bytes, where
        // a removal has no flag to drop.
        const bool nearLimit = static_cast<int>(random() % 100) < c.nearLimitPercent || i == 2005;
        // Near ages run from three days under the limit to three over, and offsets 0 to 3 expire.
        // The others are dated tomorrow, which no limit from 0 to 64 removes.
        const int age = nearLimit ? inactivityDays + static_cast<int>(random() % 7) - 3 : -1;
        const uint32_t lastUsed =
            random() % 50 == 0 ? static_cast<uint32_t>(random()) : DaysAgo(age);
        Append(users, EncodeUser(std::string("C").append(std::to_string(i)), lastUsed));
      }
      if (random() % 2) Append(users, Bytes(random() % 511 + 1, 0x5A));
      Bytes booths;
      for (int b = 0; b < c.booths; ++b) {
        Bytes record(2560);
        for (auto& byte : record) byte = static_cast<uint8_t>(random());
        for (size_t i = 0; i < 2000; ++i)  // mostly flags, some odd bytes
          record[538 + i] = static_cast<uint8_t>(random() % 9 == 0 ? random() : random() % 2);
        Append(booths, record);
      }
      if (random() % 2) Append(booths, Bytes(random() % 2559 + 1, 0xA5));

      const int32_t today = common::PackedDayNumber(common::PackDateTime(2026, 3, 14));
      WriteFileBytes("PLARK.USR", users);
      WriteFileBytes("PLARK.DAT", booths);
      uint32_t referenceRemoved;
      {
        data::DataFiles files;
        data::OpenDataFiles(files);
        referenceRemoved =
            cleanupref::ReferenceCleanup(files.Users, files.Booths, inactivityDays, today);
      }
      const Bytes wantUsers = ReadFileBytes("PLARK.USR");
      const Bytes wantBooths = ReadFileBytes("PLARK.DAT");

      // The reference run changed both files in place, so the same input goes back before the
      // second run.
      WriteFileBytes("PLARK.USR", users);
      WriteFileBytes("PLARK.DAT", booths);
      {
        data::DataFiles files;
        data::OpenDataFiles(files);
        EXPECT_EQ(data::CleanupUsersOn(files.Users, files.Booths, inactivityDays, today),
                  referenceRemoved);
      }
      EXPECT_EQ(ReadFileBytes("PLARK.USR"), wantUsers);
      EXPECT_EQ(ReadFileBytes("PLARK.DAT"), wantBooths);
    }
  }
}

}  // namespace
