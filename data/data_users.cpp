/*
 * Ties a caller to a record number in the user file, matching by name key. FindOrAddUser sets the
 * caller's record and index at first; ResolveCallerLocked checks that index again later, since
 * records can move between locks, and SaveUser relies on it before writing. The helpers ending in
 * Locked take no lock themselves, so the user file's lock must be held around them.
 */
#include "data/data_users.h"

#include <algorithm>
#include <array>
#include <string>

#include "common/dates.h"
#include "common/text.h"
#include "data/data_files.h"

namespace data {
namespace {

// Records read at a time while looking for a name.
constexpr size_t kScanRecords = 64;

// The callers the door can serve: the first 2000 records.
uint64_t MatchableRecords(const host::DosFile& users) {
  return std::min<uint64_t>(users.Size(), kMaxUsers);
}

UserRecord ReadUserLocked(host::DosFile& users, uint64_t index) {
  std::array<uint8_t, UserRecord::kSize> bytes;
  users.Seek(index);
  users.Read(bytes.data());
  return UserRecord::Decode(bytes);
}

void WriteUserLocked(host::DosFile& users, uint64_t index, const UserRecord& user) {
  std::array<uint8_t, UserRecord::kSize> bytes;
  user.Encode(bytes);
  users.Seek(index);
  users.Write(bytes.data());
}

// The first of the matchable records whose name has `key`, or -1.
int32_t FindUserLocked(host::DosFile& users, const std::string& key, UserRecord& found) {
  const uint64_t count = MatchableRecords(users);
  std::array<uint8_t, kScanRecords * UserRecord::kSize> chunk;
  for (uint64_t first = 0; first < count; first += kScanRecords) {
    // The last chunk may be short: 100 records are read as 64 and then 36.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kScanRecords, count - first));
    users.Seek(first);
    users.Read(chunk.data(), n);
    for (size_t k = 0; k < n; ++k) {
      std::span<const uint8_t, UserRecord::kSize> bytes(chunk.data() + k * UserRecord::kSize,
                                                        UserRecord::kSize);
      UserRecord user = UserRecord::Decode(bytes);
      // The stored name goes through UserKey as well, so case does not matter on either side.
      if (UserKey(user.Name.Text()) == key) {
        found = user;
        return static_cast<int32_t>(first + k);
      }
    }
  }
  return -1;
}

}  // namespace

UserLookup FindOrAddUser(host::DosFile& users, Caller& caller, std::string_view callerName,
                         host::Clock& clock) {
  const std::string key = UserKey(callerName);
  auto lock = LockUserFile(users);
  UserRecord found;
  int32_t index = FindUserLocked(users, key, found);
  if (index >= 0) {
    caller.User = found;
    caller.UserIndex = index;
    return UserLookup::Found;
  }
  const uint64_t count = users.Size();
  // Tests the real file size, not the capped count, because the append goes to the end of the
  // file, where an index of 2000 or more has no Voted byte.
  if (count >= kMaxUsers) return UserLookup::UserFileFull;
  UserRecord user;
  user.Name.Set(callerName.substr(0, 30));
  user.LastUsed = common::PackedNow(clock);
  WriteUserLocked(users, count, user);
  caller.User = user;
  caller.UserIndex = static_cast<int32_t>(count);
  return UserLookup::Added;
}

bool ResolveCallerLocked(host::DosFile& users, Caller& caller) {
  const std::string key = UserKey(caller.User.Name.Text());
  const uint64_t count = MatchableRecords(users);
  // The old index is tried first, which saves the scan when nothing moved. The range test must
  // precede the read, as the file may have shrunk since.
  if (caller.UserIndex >= 0 && static_cast<uint64_t>(caller.UserIndex) < count &&
      UserKey(ReadUserLocked(users, static_cast<uint64_t>(caller.UserIndex)).Name.Text()) == key)
    return true;
  UserRecord found;
  int32_t index = FindUserLocked(users, key, found);
  if (index >= 0) {
    caller.UserIndex = index;
    return true;
  }
  // Another node's cleanup removed the caller, who is still here.
  const uint64_t size = users.Size();
  if (size < kMaxUsers) {
    // Appends the caller's copy held in memory; the size taken before the write is the new
    // record's index.
    WriteUserLocked(users, size, caller.User);
    caller.UserIndex = static_cast<int32_t>(size);
    return true;
  }
  caller.UserIndex = -1;
  return false;
}

void SaveUser(host::DosFile& users, Caller& caller, host::Clock& clock) {
  caller.User.LastUsed = common::PackedNow(clock);
  // Held from resolving through writing, so the index cannot go stale in between and the write
  // cannot land on another caller's record.
  auto lock = LockUserFile(users);
  if (ResolveCallerLocked(users, caller))
    WriteUserLocked(users, static_cast<uint64_t>(caller.UserIndex), caller.User);
}

}  // namespace data
