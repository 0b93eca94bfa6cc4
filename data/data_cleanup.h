#pragma once
// Removing callers who stayed away too long.

#include <cstdint>

#include "host/clock.h"
#include "host/dos_file.h"

namespace data {

// Removes every user record whose last visit lies `inactivityDays` or more
// days before today (a date in the future never qualifies) and moves every
// booth's Voted bytes of the callers after a removed record down with their
// records, the freed last bytes set to 0. Holds the user file's and then the
// booth file's whole-file locks, reads each file once through a bounded
// buffer. The files it leaves are those that removing one record at a time
// with CutRecords, restarting from record 0 each time, would leave. Returns
// the number of records removed.
uint32_t CleanupUsers(host::DosFile& users, host::DosFile& booths, int inactivityDays,
                      host::Clock& clock);

// The same with today's day number given (DayNumber of the date text).
uint32_t CleanupUsersOn(host::DosFile& users, host::DosFile& booths, int inactivityDays,
                        int32_t today);

}  // namespace data
