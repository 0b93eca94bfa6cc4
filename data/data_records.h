#pragma once
// The records of the three vote data files, byte for byte.
//
// PLARK.DAT holds BoothRecords of 2560 bytes, PLARK.USR UserRecords of 512
// bytes, PLARK.ASW answer texts as counted strings packed end to end (length
// byte and exactly that many characters). No headers; numbers little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/counted_string.h"

namespace data {

// Entries of AnswerPos and VoteCount, numbered 1..64 in the door's texts.
inline constexpr int kAnswerSlots = 64;
// Callers the user file can hold; one Voted byte per caller in every booth.
inline constexpr int kMaxUsers = 2000;

struct BoothRecord {
  static constexpr size_t kTopicOffset = 0;
  static constexpr size_t kQuestionOffset = 61;
  static constexpr size_t kCreatorOffset = 122;
  static constexpr size_t kAnswerPosOffset = 153;
  static constexpr size_t kVoteCountOffset = 409;
  static constexpr size_t kAllowNewOffset = 537;
  static constexpr size_t kVotedOffset = 538;
  static constexpr size_t kReservedOffset = 2538;
  static constexpr size_t kSize = 2560;

  common::CountedString<60> Topic;
  common::CountedString<60> Question;
  common::CountedString<30> Creator;
  // Byte positions in the answer file; the list ends at the first negative
  // entry (the door writes -1) or after all 64.
  std::array<int32_t, kAnswerSlots> AnswerPos{};
  std::array<uint16_t, kAnswerSlots> VoteCount{};
  uint8_t AllowNew = 0;                    // 1: voters may add an answer of their own
  std::array<uint8_t, kMaxUsers> Voted{};  // by UserIndex: 1 = has voted
  std::array<uint8_t, kSize - kReservedOffset> Reserved{};

  static BoothRecord Decode(std::span<const uint8_t, kSize> bytes);
  void Encode(std::span<uint8_t, kSize> bytes) const;
};

static_assert(BoothRecord::kQuestionOffset == BoothRecord::kTopicOffset + 61);
static_assert(BoothRecord::kCreatorOffset == BoothRecord::kQuestionOffset + 61);
static_assert(BoothRecord::kAnswerPosOffset == BoothRecord::kCreatorOffset + 31);
static_assert(BoothRecord::kVoteCountOffset == BoothRecord::kAnswerPosOffset + 4 * kAnswerSlots);
static_assert(BoothRecord::kAllowNewOffset == BoothRecord::kVoteCountOffset + 2 * kAnswerSlots);
static_assert(BoothRecord::kVotedOffset == BoothRecord::kAllowNewOffset + 1);
static_assert(BoothRecord::kReservedOffset == BoothRecord::kVotedOffset + kMaxUsers);
static_assert(BoothRecord::kSize == 2560);

struct UserRecord {
  static constexpr size_t kNameOffset = 0;
  static constexpr size_t kLastUsedOffset = 31;
  static constexpr size_t kReservedOffset = 35;
  static constexpr size_t kSize = 512;

  common::CountedString<30> Name;
  // Packed DOS date and time: date in the high word, time in the low word,
  // so bytes 31-32 hold the time and 33-34 the date.
  uint32_t LastUsed = 0;
  std::array<uint8_t, kSize - kReservedOffset> Reserved{};

  static UserRecord Decode(std::span<const uint8_t, kSize> bytes);
  void Encode(std::span<uint8_t, kSize> bytes) const;
};

static_assert(UserRecord::kLastUsedOffset == UserRecord::kNameOffset + 31);
static_assert(UserRecord::kReservedOffset == UserRecord::kLastUsedOffset + 4);
static_assert(UserRecord::kSize == 512);

// The number of answers: the walk over AnswerPos entries 1, 2, ... stops at
// the first negative entry or after entry 64.
int AnswerCount(const BoothRecord& booth);

// An answer as the answer file holds it: the length byte and the text, at
// most 255 characters (a longer text is cut).
std::string EncodeAnswer(std::string_view text);

// The text of an answer from the bytes read at its position (up to 256; fewer
// where the file ended). A length byte that counts past the bytes read gives
// the characters that are there.
std::string DecodeAnswer(std::span<const uint8_t> bytes);

// The key a caller's name is matched by: cut to 30 characters, upper-cased.
std::string UserKey(std::string_view name);

}  // namespace data
