#pragma once
// The caller's record in the user file, found by name.

#include <cstdint>
#include <string_view>

#include "data/data_records.h"
#include "host/clock.h"
#include "host/dos_file.h"

namespace data {

// The caller's record and its 0-based record number, which selects the
// caller's byte in every booth's Voted array (-1 until found or added).
struct Caller {
  UserRecord User;
  int32_t UserIndex = -1;
};

enum class UserLookup {
  Found,         // the caller's record was there
  Added,         // a new record dated now was appended
  UserFileFull,  // a new caller, and no room: nothing was written
};

// Finds the caller by name (cut to 30, case ignored) or appends a new record
// dated now, under the user file's lock. A new caller finds no room when the
// file holds 2000 records or more. Only the first 2000 records can be
// matched: a record beyond them would have no Voted byte.
UserLookup FindOrAddUser(host::DosFile& users, Caller& caller, std::string_view callerName,
                         host::Clock& clock);

// Makes caller.UserIndex point at the caller's record again, matching by
// name: another node's cleanup may have moved it down, or removed it (then it
// is appended again, if the file has room). False when the caller has no
// record and none can be added. Call with the user file's lock held.
bool ResolveCallerLocked(host::DosFile& users, Caller& caller);

// Sets LastUsed to now and writes the caller's record at its (resolved)
// position, under the user file's lock.
void SaveUser(host::DosFile& users, Caller& caller, host::Clock& clock);

}  // namespace data
