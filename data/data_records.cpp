/*
 * Converts booth and user records between fixed byte layouts and structs, and answers between text
 * and length-prefixed bytes. A record's Decode and Encode use the same offsets, so a layout change
 * has to reach both. Nothing here touches a file: callers bring the bytes and hold whatever locks
 * they need.
 */
#include "data/data_records.h"

#include <algorithm>

#include "common/text.h"
#include "data/little_endian.h"

namespace data {

BoothRecord BoothRecord::Decode(std::span<const uint8_t, kSize> bytes) {
  const uint8_t* p = bytes.data();
  BoothRecord r;
  r.Topic.Decode(p + kTopicOffset);
  r.Question.Decode(p + kQuestionOffset);
  r.Creator.Decode(p + kCreatorOffset);
  for (size_t j = 0; j < kAnswerSlots; ++j) {
    // Slot 2, for example, has its position at 153 + 8 = 161 and its votes at 409 + 4 = 413. The
    // cast turns a stored 0xFFFFFFFF back into -1, which ends the answer list.
    r.AnswerPos[j] = static_cast<int32_t>(Get32(p + kAnswerPosOffset + 4 * j));
    r.VoteCount[j] = Get16(p + kVoteCountOffset + 2 * j);
  }
  r.AllowNew = p[kAllowNewOffset];
  std::copy_n(p + kVotedOffset, r.Voted.size(), r.Voted.begin());
  // Carried along so that rewriting a record leaves these bytes as they were.
  std::copy_n(p + kReservedOffset, r.Reserved.size(), r.Reserved.begin());
  return r;
}

void BoothRecord::Encode(std::span<uint8_t, kSize> bytes) const {
  uint8_t* p = bytes.data();
  Topic.Encode(p + kTopicOffset);
  Question.Encode(p + kQuestionOffset);
  Creator.Encode(p + kCreatorOffset);
  for (size_t j = 0; j < kAnswerSlots; ++j) {
    Put32(p + kAnswerPosOffset + 4 * j, static_cast<uint32_t>(AnswerPos[j]));
    Put16(p + kVoteCountOffset + 2 * j, VoteCount[j]);
  }
  p[kAllowNewOffset] = AllowNew;
  std::copy(Voted.begin(), Voted.end(), p + kVotedOffset);
  std::copy(Reserved.begin(), Reserved.end(), p + kReservedOffset);
}

UserRecord UserRecord::Decode(std::span<const uint8_t, kSize> bytes) {
  const uint8_t* p = bytes.data();
  UserRecord r;
  r.Name.Decode(p + kNameOffset);
  r.LastUsed = Get32(p + kLastUsedOffset);
  std::copy_n(p + kReservedOffset, r.Reserved.size(), r.Reserved.begin());
  return r;
}

void UserRecord::Encode(std::span<uint8_t, kSize> bytes) const {
  uint8_t* p = bytes.data();
  Name.Encode(p + kNameOffset);
  Put32(p + kLastUsedOffset, LastUsed);
  std::copy(Reserved.begin(), Reserved.end(), p + kReservedOffset);
}

int AnswerCount(const BoothRecord& booth) {
  int count = 0;
  while (count < kAnswerSlots && booth.AnswerPos[static_cast<size_t>(count)] >= 0) ++count;
  return count;
}

std::string EncodeAnswer(std::string_view text) {
  // Cut before the length byte is made, so that byte and the characters after it agree.
  const size_t n = std::min(text.size(), common::kMaxText);
  std::string bytes(1, static_cast<char>(n));
  bytes.append(text.substr(0, n));
  return bytes;
}

std::string DecodeAnswer(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return {};
  // The empty case has returned, so size() - 1 cannot wrap. A length byte of 10 with 6 bytes read
  // gives 5 characters.
  const size_t n = std::min<size_t>(bytes[0], bytes.size() - 1);
  return std::string(bytes.begin() + 1, bytes.begin() + 1 + static_cast<std::ptrdiff_t>(n));
}

std::string UserKey(std::string_view name) { return common::UpperCase(name.substr(0, 30)); }

}  // namespace data
