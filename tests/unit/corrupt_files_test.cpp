// Damaged data files: cut at and inside records, AnswerPos entries that
// point anywhere, length bytes that count past their fields, a PLARK.CFG
// shorter than a record. Each read either gives a sound reading or the
// run-time I/O error, and the only bytes that change on disk are the ones
// the operation writes on sound files too.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/dates.h"
#include "data/config_record.h"
#include "data/data_cleanup.h"
#include "data/data_files.h"
#include "data/data_records.h"
#include "data/data_users.h"
#include "data/data_votes.h"
#include "door/user_limit.h"
#include "host/clock.h"
#include "setup/booth_list.h"
#include "setup/pack_datafile.h"
#include "tests/unit/data_test_dir.h"

namespace {

using datatest::Append;
using datatest::Bytes;
using datatest::EncodeBooth;
using datatest::EncodeUser;
using datatest::EndCode;
using datatest::MakeBooth;
using datatest::ReadFileBytes;
using datatest::WriteFileBytes;

constexpr size_t kBooth = data::BoothRecord::kSize;
constexpr size_t kUser = data::UserRecord::kSize;

uint32_t Today() { return common::PackDateTime(2026, 3, 14, 8, 0, 0); }

class NoOutput : public door::LineOutput {
 public:
  void ClearScreen() override {}
  void ShowLine(std::string_view) override {}
};

// What a node reads: each whole booth with its answer texts.
struct Reading {
  std::vector<data::BoothRecord> booths;
  std::vector<std::vector<std::string>> answers;
};

class CorruptFiles : public datatest::DataDir {
 protected:
  void SetUp() override {
    DataDir::SetUp();
    // Booth 1 "Pets" with three answers, booth 2 with none, booth 3 with all
    // 64 (no end mark); callers Anna, John Smith, Old Timer.
    std::vector<std::string> pets = {"Cat", "Dog", "Goldfish"};
    std::vector<int32_t> petPos, fullPos;
    for (const std::string& a : pets) petPos.push_back(AddAnswer(a));
    for (int j = 0; j < data::kAnswerSlots; ++j)
      fullPos.push_back(AddAnswer(std::string("A").append(std::to_string(j + 1))));
    data::BoothRecord p = MakeBooth("Pets", petPos);
    p.VoteCount[0] = 2;
    p.Voted[0] = 1;
    data::BoothRecord empty = MakeBooth("Nothing yet");
    data::BoothRecord full = MakeBooth("Full", fullPos);
    for (const data::BoothRecord* b : {&p, &empty, &full}) Append(dat_, EncodeBooth(*b));
    for (const char* name : {"Anna", "John Smith", "Old Timer"})
      Append(usr_, EncodeUser(name, Today()));
  }

  int32_t AddAnswer(const std::string& text) {
    int32_t pos = static_cast<int32_t>(asw_.size());
    Append(asw_, Bytes(1, static_cast<uint8_t>(text.size())));
    Append(asw_, Bytes(text.begin(), text.end()));
    return pos;
  }

  void WriteAll(const Bytes& dat, const Bytes& asw, const Bytes& usr) {
    WriteFileBytes("PLARK.DAT", dat);
    WriteFileBytes("PLARK.ASW", asw);
    WriteFileBytes("PLARK.USR", usr);
  }

  static std::map<std::string, Bytes> Snapshot() {
    std::map<std::string, Bytes> files;
    for (const char* name : {"PLARK.DAT", "PLARK.ASW", "PLARK.USR"})
      files[name] = ReadFileBytes(name);
    return files;
  }

  // Reads every whole booth and its answers, the way the door lists them.
  static Reading Read() {
    data::DataFiles files;
    data::OpenDataFiles(files);
    Reading r;
    const uint32_t count = data::BoothCount(files.Booths);
    for (uint32_t record = 0; record < count; ++record) {
      data::BoothWithAnswers b = data::ReadBoothAndAnswers(files, record);
      r.booths.push_back(b.Booth);
      r.answers.push_back(b.Answers);
    }
    // The record after the last whole one is no booth: picking it is refused
    // quietly, reading it outright is read-past-end.
    data::BoothRecord none;
    EXPECT_FALSE(data::TryReadBooth(files.Booths, count, none));
    EXPECT_EQ(EndCode([&] { data::ReadBooth(files.Booths, count); }), 100);
    return r;
  }

  // The answer the bytes at `pos` of `asw` spell: the length byte and as many
  // of the characters it counts as the file still holds.
  static std::string AnswerAt(const Bytes& asw, int32_t pos) {
    if (pos < 0 || static_cast<size_t>(pos) >= asw.size()) return "";
    size_t len = asw[pos];
    size_t end = std::min(asw.size(), static_cast<size_t>(pos) + 1 + len);
    return std::string(asw.begin() + pos + 1, asw.begin() + static_cast<std::ptrdiff_t>(end));
  }

  // Every answer of `r` lies whole in the answer file on disk.
  static void ExpectWholeAnswers(const Reading& r) {
    Bytes asw = ReadFileBytes("PLARK.ASW");
    for (size_t i = 0; i < r.booths.size(); ++i)
      for (size_t j = 0; j < r.answers[i].size(); ++j) {
        int32_t pos = r.booths[i].AnswerPos[j];
        ASSERT_GE(pos, 0);
        ASSERT_LT(static_cast<size_t>(pos), asw.size());
        EXPECT_LE(static_cast<size_t>(pos) + 1 + asw[pos], asw.size())
            << "booth " << i << " answer " << j;
      }
  }

  // The bytes of `after` equal `before` except inside the listed ranges.
  static void ExpectOnlyChanged(const Bytes& before, const Bytes& after,
                                std::vector<std::pair<size_t, size_t>> ranges) {
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
      bool allowed = std::any_of(ranges.begin(), ranges.end(),
                                 [i](auto r) { return i >= r.first && i < r.first + r.second; });
      if (!allowed) {
        ASSERT_EQ(before[i], after[i]) << "byte " << i << " changed";
      }
    }
  }

  // A vote of John Smith (user 1) for answer 1 of booth `record`: only that
  // booth's first VoteCount entry and John's Voted byte may change.
  void ExpectVoteWritesOnlyItsBytes(uint32_t record) {
    Bytes before = ReadFileBytes("PLARK.DAT");
    data::DataFiles files;
    data::OpenDataFiles(files);
    data::Caller caller;
    host::ManualClock clock({2026, 3, 14, 9, 0, 0, 0, 0});
    NoOutput none;
    door::AdmitCaller(files.Users, caller, "JOHN SMITH", clock, none);
    ASSERT_EQ(caller.UserIndex, 1);
    data::BoothRecord seen = data::ReadBooth(files.Booths, record);
    data::Vote vote = data::CountVote(files, caller, record, seen, 1);
    ASSERT_EQ(vote.Result, data::VoteResult::Counted);
    const size_t at = record * kBooth;
    ExpectOnlyChanged(before, ReadFileBytes("PLARK.DAT"),
                      {{at + data::BoothRecord::kVoteCountOffset, 2},
                       {at + data::BoothRecord::kVotedOffset + 1, 1}});
  }

  Bytes dat_, asw_, usr_;
};

// Cuts of a file of `records` records of `size` bytes: every boundary, and
// inside each record at the given offsets.
std::vector<size_t> Cuts(size_t records, size_t size, std::vector<size_t> inside) {
  std::vector<size_t> cuts;
  for (size_t k = 0; k <= records; ++k) {
    cuts.push_back(k * size);
    if (k < records)
      for (size_t off : inside) cuts.push_back(k * size + off);
  }
  return cuts;
}

TEST_F(CorruptFiles, BoothFileCutAnywhereKeepsTheWholeBooths) {
  const Reading sound = [&] {
    WriteAll(dat_, asw_, usr_);
    return Read();
  }();
  // Field starts and ends: topic, question, creator, AnswerPos, VoteCount,
  // AllowNew, Voted, reserved, the last byte.
  for (size_t cut : Cuts(3, kBooth, {1, 61, 122, 153, 300, 409, 537, 538, 1500, 2538, 2559})) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    WriteAll(Bytes(dat_.begin(), dat_.begin() + static_cast<std::ptrdiff_t>(cut)), asw_, usr_);
    auto before = Snapshot();
    Reading r = Read();
    ASSERT_EQ(r.booths.size(), cut / kBooth);
    for (size_t i = 0; i < r.booths.size(); ++i) {
      EXPECT_EQ(EncodeBooth(r.booths[i]), EncodeBooth(sound.booths[i]));
      EXPECT_EQ(r.answers[i], sound.answers[i]);
    }
    EXPECT_EQ(Snapshot(), before) << "reading wrote something";
    // A vote on the first booth leaves the cut-off tail as it lay.
    if (cut >= kBooth) ExpectVoteWritesOnlyItsBytes(0);
  }
}

TEST_F(CorruptFiles, AnswerFileCutAnywhereReadsWhatIsThere) {
  for (size_t cut = 0; cut <= asw_.size(); ++cut) {
    SCOPED_TRACE("answer file cut at " + std::to_string(cut));
    Bytes asw(asw_.begin(), asw_.begin() + static_cast<std::ptrdiff_t>(cut));
    WriteAll(dat_, asw, usr_);
    auto before = Snapshot();
    Reading r = Read();
    ASSERT_EQ(r.booths.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
      for (size_t j = 0; j < r.answers[i].size(); ++j)
        ASSERT_EQ(r.answers[i][j], AnswerAt(asw, r.booths[i].AnswerPos[j])) << i << "/" << j;
    EXPECT_EQ(Snapshot(), before);

    // Packing keeps what each booth reads and leaves only whole strings.
    if (cut % 97 == 0 || cut == asw_.size()) {
      ASSERT_EQ(setup::PackAnswerFile(), setup::PackResult::Packed);
      Reading packed = Read();
      EXPECT_EQ(packed.answers, r.answers);
      ExpectWholeAnswers(packed);
    }
  }
}

TEST_F(CorruptFiles, UserFileCutAnywhere) {
  for (size_t cut : Cuts(3, kUser, {1, 31, 33, 35, 511})) {
    SCOPED_TRACE("user file cut at " + std::to_string(cut));
    Bytes usr(usr_.begin(), usr_.begin() + static_cast<std::ptrdiff_t>(cut));
    WriteAll(dat_, asw_, usr);
    auto before = Snapshot();
    const size_t whole = cut / kUser;
    {
      data::DataFiles files;
      data::OpenDataFiles(files);
      data::Caller caller;
      host::ManualClock clock({2026, 3, 14, 9, 0, 0, 0, 0});
      NoOutput none;
      door::AdmitCaller(files.Users, caller, "john smith", clock, none);
      if (whole >= 2) {
        // Found in a whole record: nothing written.
        EXPECT_EQ(caller.UserIndex, 1);
        EXPECT_EQ(Snapshot(), before);
      } else {
        // Not in a whole record: a new record takes the place of the cut one.
        EXPECT_EQ(caller.UserIndex, static_cast<int32_t>(whole));
        Bytes now = ReadFileBytes("PLARK.USR");
        ASSERT_EQ(now.size(), (whole + 1) * kUser);
        EXPECT_TRUE(std::equal(
            usr.begin(), usr.begin() + static_cast<std::ptrdiff_t>(whole * kUser), now.begin()));
        EXPECT_EQ(ReadFileBytes("PLARK.DAT"), before["PLARK.DAT"]);
      }
    }
    // A cleanup that finds nobody to remove writes nothing.
    WriteAll(dat_, asw_, usr);
    {
      data::DataFiles files;
      data::OpenDataFiles(files);
      int32_t today = common::DayNumber(common::FormatDate(Today()));
      EXPECT_EQ(data::CleanupUsersOn(files.Users, files.Booths, 60, today), 0u);
    }
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(CorruptFiles, AnswerPosGarbageReadsSoundly) {
  const int32_t size = static_cast<int32_t>(asw_.size());
  struct Case {
    const char* what;
    std::vector<int32_t> positions;  // entries 1.. ; the rest as MakeBooth leaves them
    size_t answers;
  };
  const Case cases[] = {
      {"past the end of the file", {0, size, size + 1000}, 3},
      {"the largest position", {INT32_MAX, 0}, 2},
      {"into the middle of a string", {1, 2, 5}, 3},
      {"the last byte of the file", {size - 1}, 1},
      {"a negative entry other than -1 ends the list", {4, INT32_MIN, 0}, 1},
      {"-1 first: no answers", {-1, 0, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    data::BoothRecord b = MakeBooth("Garbage");
    for (size_t j = 0; j < c.positions.size(); ++j) b.AnswerPos[j] = c.positions[j];
    if (c.positions.size() < data::kAnswerSlots) b.AnswerPos[c.positions.size()] = -1;
    Bytes dat = dat_;
    Append(dat, EncodeBooth(b));
    WriteAll(dat, asw_, usr_);
    auto before = Snapshot();
    Reading r = Read();
    ASSERT_EQ(r.answers[3].size(), c.answers);
    for (size_t j = 0; j < c.answers; ++j)
      EXPECT_EQ(r.answers[3][j], AnswerAt(asw_, c.positions[j]));
    EXPECT_EQ(Snapshot(), before);
    if (c.answers > 0) ExpectVoteWritesOnlyItsBytes(3);

    ASSERT_EQ(setup::PackAnswerFile(), setup::PackResult::Packed);
    Reading packed = Read();
    EXPECT_EQ(packed.answers, r.answers);
    ExpectWholeAnswers(packed);
  }
}

TEST_F(CorruptFiles, AFullBoothTakesNoOwnAnswerAndWritesNothing) {
  WriteAll(dat_, asw_, usr_);
  auto before = Snapshot();
  data::DataFiles files;
  data::OpenDataFiles(files);
  data::Caller caller;
  host::ManualClock clock({2026, 3, 14, 9, 0, 0, 0, 0});
  NoOutput none;
  door::AdmitCaller(files.Users, caller, "Anna", clock, none);
  data::BoothRecord seen = data::ReadBooth(files.Booths, 2);
  ASSERT_EQ(data::AnswerCount(seen), 64);
  EXPECT_EQ(data::AddOwnAnswer(files, caller, 2, seen, "Mine").Result, data::VoteResult::NoRoom);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(CorruptFiles, OversizedLengthBytesAreReadWithinTheirFields) {
  // Length bytes that count past their fields: topic 200 of 60, question
  // 255, creator 99 of 30; the third caller's name 250 of 30; the last answer's
  // length byte 255 with 2 characters left in the file.
  Bytes dat = dat_;
  dat[data::BoothRecord::kTopicOffset] = 200;
  dat[data::BoothRecord::kQuestionOffset] = 255;
  dat[data::BoothRecord::kCreatorOffset] = 99;
  Bytes usr = usr_;
  usr[2 * kUser + data::UserRecord::kNameOffset] = 250;
  Bytes asw = asw_;
  Append(asw, Bytes{255, 'h', 'i'});
  data::BoothRecord extra = MakeBooth("Cut answer", {static_cast<int32_t>(asw_.size())});
  Append(dat, EncodeBooth(extra));
  WriteAll(dat, asw, usr);
  auto before = Snapshot();

  Reading r = Read();
  EXPECT_EQ(r.booths[0].Topic.Text().size(), 60u);
  EXPECT_EQ(r.booths[0].Question.Text().size(), 60u);
  EXPECT_EQ(r.booths[0].Creator.Text().size(), 30u);
  EXPECT_EQ(r.answers[3], std::vector<std::string>{"hi"});
  for (auto mode :
       {setup::ColumnMode::CreatorsTopics, setup::ColumnMode::Topics, setup::ColumnMode::Questions})
    EXPECT_LE(setup::FormatBoothLine(r.booths[0], mode).size(), 70u);
  // A name cut to its field is still the caller's: the name matches on the
  // 30 characters the field holds.
  {
    data::DataFiles files;
    data::OpenDataFiles(files);
    data::Caller caller;
    host::ManualClock clock({2026, 3, 14, 9, 0, 0, 0, 0});
    NoOutput none;
    std::string name =
        data::UserRecord::Decode(std::span<const uint8_t, kUser>(usr.data() + 2 * kUser, kUser))
            .Name.Text();
    ASSERT_EQ(name.size(), 30u);
    door::AdmitCaller(files.Users, caller, name, clock, none);
    EXPECT_EQ(caller.UserIndex, 2);
  }
  EXPECT_EQ(Snapshot(), before);
  // A vote rewrites the booth with its odd length bytes exactly as they were.
  ExpectVoteWritesOnlyItsBytes(0);
}

// PLARK.CFG's plain bytes for a record with some fields away from their defaults.
Bytes PlainConfig() {
  data::ConfigRecord c;
  c.NormalColor = 3;
  c.MaxBooths = 500;
  c.InactivityDays = 7;
  c.Reserved70[5] = 0x77;
  Bytes plain(data::ConfigRecord::kSize);
  c.Encode(std::span<uint8_t, data::ConfigRecord::kSize>(plain.data(), plain.size()));
  return plain;
}

TEST_F(CorruptFiles, ConfigShorterThanARecord) {
  Bytes plain = PlainConfig();
  Bytes scrambled = plain;
  data::ScrambleRecord(scrambled.data(), scrambled.size());
  Bytes defaults(data::ConfigRecord::kSize);
  data::ConfigRecord{}.Encode(
      std::span<uint8_t, data::ConfigRecord::kSize>(defaults.data(), defaults.size()));

  for (size_t len = 0; len < data::ConfigRecord::kSize; ++len) {
    SCOPED_TRACE("PLARK.CFG of " + std::to_string(len) + " bytes");
    Bytes file(scrambled.begin(), scrambled.begin() + static_cast<std::ptrdiff_t>(len));
    WriteFileBytes("PLARK.CFG", file);
    data::ConfigRecord doorConfig;
    EXPECT_EQ(EndCode([&] { data::LoadDoorConfig(doorConfig); }), 100);
    // The setup reads what is there over the scrambled defaults: from the
    // cut on every byte is its default.
    data::ConfigRecord setupConfig = data::LoadSetupConfig();
    Bytes got(data::ConfigRecord::kSize);
    setupConfig.Encode(std::span<uint8_t, data::ConfigRecord::kSize>(got.data(), got.size()));
    EXPECT_TRUE(std::equal(got.begin() + static_cast<std::ptrdiff_t>(len), got.end(),
                           defaults.begin() + static_cast<std::ptrdiff_t>(len)));
    EXPECT_EQ(ReadFileBytes("PLARK.CFG"), file) << "a load wrote the file";
  }
  // Whole, and longer than a record: the first 256 bytes, for both.
  for (size_t extra : {0u, 1u, 300u}) {
    Bytes file = scrambled;
    file.resize(scrambled.size() + extra, 0xEE);
    WriteFileBytes("PLARK.CFG", file);
    data::ConfigRecord doorConfig;
    ASSERT_EQ(data::LoadDoorConfig(doorConfig), data::DoorConfigLoad::Loaded);
    EXPECT_EQ(doorConfig, data::LoadSetupConfig());
    Bytes got(data::ConfigRecord::kSize);
    doorConfig.Encode(std::span<uint8_t, data::ConfigRecord::kSize>(got.data(), got.size()));
    EXPECT_EQ(got, plain);
    EXPECT_EQ(ReadFileBytes("PLARK.CFG"), file);
  }
}

}  // namespace
