/*
 * Checks in memory, without files, how booth and user records and answer strings turn into bytes
 * and back. The layout tests place bytes at fixed offsets, decode them, compare the fields and
 * encode again, expecting the same bytes. Random and damaged records must survive that round trip
 * too. The remaining tests cover where the walk over a booth's answers ends, how answer strings
 * are cut, and the key made from a user name.
 */
#include "data/data_records.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

using data::BoothRecord;
using data::UserRecord;

template <size_t N>
std::array<uint8_t, N> Zeros() {
  return std::array<uint8_t, N>{};
}

// Writes without a bounds check: the caller must leave room for the whole list after p.
void Put(uint8_t* p, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) *p++ = b;
}

// The arrays lie back to back: 64 answer positions of 4 bytes run from 153 to 409, 64 vote counts
// of 2 bytes to 537, then the AllowNew byte, 2000 Voted bytes from 538 to 2538 and 22 reserved
// ones up to 2560. Numbers are stored low byte first.
TEST(BoothRecordLayout, FieldsSitAtTheirOffsets) {
  auto bytes = Zeros<2560>();
  Put(&bytes[0], {3, 'T', 'o', 'p'});
  Put(&bytes[61], {2, 'Q', '?'});
  Put(&bytes[122], {4, 'A', 'n', 'n', 'a'});
  Put(&bytes[153], {0x10, 0x00, 0x00, 0x00});           // AnswerPos 1 = 16
  Put(&bytes[157], {0x78, 0x56, 0x34, 0x12});           // AnswerPos 2 = 0x12345678
  Put(&bytes[161], {0xFF, 0xFF, 0xFF, 0xFF});           // AnswerPos 3 = -1
  Put(&bytes[153 + 4 * 63], {0x01, 0x02, 0x00, 0x00});  // AnswerPos 64
  Put(&bytes[409], {0x05, 0x00});                       // VoteCount 1 = 5
  Put(&bytes[411], {0x34, 0x12});                       // VoteCount 2 = 0x1234
  Put(&bytes[409 + 2 * 63], {0xFF, 0xFF});              // VoteCount 64
  bytes[537] = 1;                                       // AllowNew
  bytes[538] = 1;                                       // Voted 0
  bytes[538 + 1999] = 1;                                // Voted 1999
  bytes[2538] = 0xAB;                                   // reserved, kept
  bytes[2559] = 0xCD;

  BoothRecord r = BoothRecord::Decode(bytes);
  EXPECT_EQ(r.Topic.Text(), "Top");
  EXPECT_EQ(r.Question.Text(), "Q?");
  EXPECT_EQ(r.Creator.Text(), "Anna");
  EXPECT_EQ(r.AnswerPos[0], 16);
  EXPECT_EQ(r.AnswerPos[1], 0x12345678);
  EXPECT_EQ(r.AnswerPos[2], -1);
  EXPECT_EQ(r.AnswerPos[63], 0x201);
  EXPECT_EQ(r.VoteCount[0], 5);
  EXPECT_EQ(r.VoteCount[1], 0x1234);
  EXPECT_EQ(r.VoteCount[63], 0xFFFF);
  EXPECT_EQ(r.AllowNew, 1);
  EXPECT_EQ(r.Voted[0], 1);
  EXPECT_EQ(r.Voted[1], 0);
  EXPECT_EQ(r.Voted[1999], 1);
  EXPECT_EQ(r.Reserved[0], 0xAB);
  EXPECT_EQ(r.Reserved[21], 0xCD);
  // The -1 in the third entry ends the count at 2, although entry 64 holds a position again.
  EXPECT_EQ(data::AnswerCount(r), 2);

  auto out = Zeros<2560>();
  r.Encode(out);
  EXPECT_EQ(out, bytes);
}

TEST(UserRecordLayout, NameThenTimeWordThenDateWord) {
  auto bytes = Zeros<512>();
  Put(&bytes[0], {5, 'S', 'y', 's', 'o', 'p'});
  // 14 May 1995 10:30:20: time word 0x53CA, date word 0x1EAE.
  Put(&bytes[31], {0xCA, 0x53, 0xAE, 0x1E});
  bytes[35] = 0x77;
  bytes[511] = 0x88;

  UserRecord u = UserRecord::Decode(bytes);
  EXPECT_EQ(u.Name.Text(), "Sysop");
  // The time word comes first in the file, so read low byte first it becomes the lower half and
  // the date word the upper half.
  EXPECT_EQ(u.LastUsed, 0x1EAE53CAu);
  EXPECT_EQ(u.Reserved[0], 0x77);
  EXPECT_EQ(u.Reserved[476], 0x88);

  auto out = Zeros<512>();
  u.Encode(out);
  EXPECT_EQ(out, bytes);
}

// Whatever the bytes, an unchanged record goes back as it came: damaged
// length bytes and padding included.
TEST(RecordLayouts, AnyBytesSurviveDecodeAndEncode) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::array<uint8_t, 2560> booth;
    for (auto& b : booth) b = static_cast<uint8_t>(random());
    std::array<uint8_t, 2560> boothOut{};
    BoothRecord::Decode(booth).Encode(boothOut);
    EXPECT_EQ(boothOut, booth);

    std::array<uint8_t, 512> user;
    for (auto& b : user) b = static_cast<uint8_t>(random());
    std::array<uint8_t, 512> userOut{};
    UserRecord::Decode(user).Encode(userOut);
    EXPECT_EQ(userOut, user);
  }
}

TEST(RecordLayouts, AnOversizedLengthByteGivesNoMoreThanTheField) {
  auto bytes = Zeros<2560>();
  bytes[0] = 200;  // Topic counts 200 of its 60
  for (int i = 1; i <= 60; ++i) bytes[static_cast<size_t>(i)] = 'x';
  // As a length byte 'Q' is 81, so Question also claims more than its field holds.
  bytes[61] = 'Q';  // first byte of the next field
  bytes[122] = 255;
  BoothRecord r = BoothRecord::Decode(bytes);
  EXPECT_EQ(r.Topic.Text(), std::string(60, 'x'));
  // The 30 bytes behind the length byte are all zero and still count as text: the length is capped
  // at the field size, and a zero byte does not end it.
  EXPECT_EQ(r.Creator.Text().size(), 30u);
  auto out = Zeros<2560>();
  r.Encode(out);
  EXPECT_EQ(out, bytes);
}

TEST(AnswerWalk, StopsAtTheFirstNegativeEntryOrAfterSixtyFour) {
  struct Case {
    const char* what;
    std::vector<int32_t> positions;  // the first entries; the rest stay 0
    int rest;                        // value of all later entries
    int want;
  };
  const Case cases[] = {
      {"no answers", {-1}, 0, 0},
      {"three then the end mark", {0, 5, 9, -1}, 0, 3},
      {"any negative value ends it", {0, 5, INT32_MIN, 7}, 0, 2},
      {"garbage after the end mark is not read", {0, -1, 12345}, 77, 1},
      {"all sixty-four, no end mark", {}, 3, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoothRecord r;
    // The fill comes first so that the listed entries overwrite it. With an empty list and a rest
    // of 3, all 64 entries are valid and the walk must stop at the array's end.
    r.AnswerPos.fill(c.rest);
    for (size_t j = 0; j < c.positions.size(); ++j) r.AnswerPos[j] = c.positions[j];
    EXPECT_EQ(data::AnswerCount(r), c.want);
  }
}

TEST(AnswerStrings, LengthByteAndTextWithoutPadding) {
  EXPECT_EQ(data::EncodeAnswer("Yes"), std::string("\x03Yes"));
  // An empty answer still takes one byte, its zero length.
  EXPECT_EQ(data::EncodeAnswer(""), std::string(1, '\0'));
  // One length byte can count no further than 255, so the last 45 of the 300 characters are
  // dropped.
  EXPECT_EQ(data::EncodeAnswer(std::string(300, 'a')),
            std::string(1, '\xFF') + std::string(255, 'a'));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string want;
  };
  const Case cases[] = {
      {"text and what follows", {3, 'Y', 'e', 's', 2, 'N', 'o'}, "Yes"},
      {"empty answer", {0, 'x'}, ""},
      {"nothing read", {}, ""},
      {"length past the bytes read", {9, 'a', 'b'}, "ab"},
      {"length 255 with everything there", {}, std::string(255, 'z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = c.bytes;
    // The 255-character row leaves its bytes empty in the table and is recognized by the length of
    // its expected text; its input, a length byte and 255 letters, is built here.
    if (c.want.size() == 255) {
      bytes.assign(256, 'z');
      bytes[0] = 255;
    }
    EXPECT_EQ(data::DecodeAnswer(bytes), c.want);
  }
}

TEST(UserKey, CutToThirtyAndUpperCased) {
  EXPECT_EQ(data::UserKey("John Doe"), "JOHN DOE");
  EXPECT_EQ(data::UserKey("jOhN dOe"), data::UserKey("JOHN DOE"));
  const std::string longName = "Bartholomew Maximilian Fitzgerald-Smythe";
  EXPECT_EQ(data::UserKey(longName), data::UserKey(longName.substr(0, 30)));
  EXPECT_EQ(data::UserKey(longName).size(), 30u);
  // The literal is split because b and e are hex digits and would otherwise be read as part of the
  // \x81 escape.
  EXPECT_EQ(data::UserKey("\x81"
                          "ber"),
            "\x81"
            "BER");  // code page 437 letters stay
}

}  // namespace
