#include "data/data_cleanup.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/dates.h"
#include "data/data_files.h"
#include "data/data_records.h"
#include "host/process_signals.h"

namespace data {
namespace {

// Records per read: the buffer stays at about 40 KB whatever the file sizes.
constexpr size_t kUserChunk = 80;
constexpr size_t kBoothChunk = 16;

int64_t AgeInDays(int32_t today, uint32_t lastUsed) {
  return static_cast<int64_t>(today) - common::PackedDayNumber(lastUsed);
}

}  // namespace

uint32_t CleanupUsers(host::DosFile& users, host::DosFile& booths, int inactivityDays,
                      host::Clock& clock) {
  const int32_t today = common::PackedDayNumber(common::PackedNow(clock));
  return CleanupUsersOn(users, booths, inactivityDays, today);
}

uint32_t CleanupUsersOn(host::DosFile& users, host::DosFile& booths, int inactivityDays,
                        int32_t today) {
  auto userLock = LockUserFile(users);
  auto boothLock = LockBoothFile(booths);
  // The callers move and then their Voted bytes: a SIGTERM waits for both.
  host::TerminationDeferred deferred;

  // One pass over the user file: the records kept move down over the removed
  // ones, in order, as repeated single cuts would leave them.
  constexpr size_t kUser = UserRecord::kSize;
  const uint64_t size = users.Size();
  std::vector<uint8_t> chunk(kUserChunk * kUser);
  std::array<bool, kMaxUsers> removed{};
  bool votesMove = false;
  uint32_t removedCount = 0;
  uint64_t to = 0;
  for (uint64_t from = 0; from < size;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kUserChunk, size - from));
    users.Seek(from);
    users.Read(chunk.data(), n);
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
      std::span<const uint8_t, kUser> bytes(chunk.data() + k * kUser, kUser);
      if (AgeInDays(today, UserRecord::Decode(bytes).LastUsed) >= inactivityDays) {
        const uint64_t index = from + k;
        if (index < kMaxUsers) {
          removed[index] = true;
          votesMove = true;
        }
        ++removedCount;
        continue;
      }
      if (kept != k) std::memmove(chunk.data() + kept * kUser, chunk.data() + k * kUser, kUser);
      ++kept;
    }
    if (removedCount > 0 && kept > 0) {
      users.Seek(to);
      users.Write(chunk.data(), kept);
    }
    to += kept;
    from += n;
  }
  if (removedCount == 0) return 0;
  users.Seek(to);
  users.Truncate();
  if (!votesMove) return removedCount;

  // One pass over the booth file: each kept caller's Voted byte moves to the
  // caller's new record number; the bytes freed at the end become 0.
  std::array<uint16_t, kMaxUsers> source{};
  size_t keptCallers = 0;
  for (size_t j = 0; j < kMaxUsers; ++j)
    if (!removed[j]) source[keptCallers++] = static_cast<uint16_t>(j);

  constexpr size_t kBooth = BoothRecord::kSize;
  const uint64_t boothCount = booths.Size();
  chunk.assign(kBoothChunk * kBooth, 0);
  std::array<uint8_t, kMaxUsers> voted;
  for (uint64_t first = 0; first < boothCount;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kBoothChunk, boothCount - first));
    booths.Seek(first);
    booths.Read(chunk.data(), n);
    for (size_t k = 0; k < n; ++k) {
      uint8_t* flags = chunk.data() + k * kBooth + BoothRecord::kVotedOffset;
      for (size_t i = 0; i < keptCallers; ++i) voted[i] = flags[source[i]];
      std::fill(voted.begin() + static_cast<std::ptrdiff_t>(keptCallers), voted.end(), 0);
      std::memcpy(flags, voted.data(), voted.size());
    }
    booths.Seek(first);
    booths.Write(chunk.data(), n);
    first += n;
  }
  return removedCount;
}

}  // namespace data
