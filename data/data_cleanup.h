#pragma once
// Removing callers who stayed away too long, and finishing a cleanup that
// was cut off.
//
// The cleanup moves the kept callers' records down in PLARK.USR and then
// every booth's Voted bytes with them. Before it changes either file it
// writes a journal (PLARK.CL$) holding the plan: the new user file whole and
// where each kept caller's byte comes from. The booths are then rewritten in
// blocks; before each block its old bytes go into the journal, beside a
// progress record. A program killed at any instant leaves the journal, and
// the next program that opens the files finishes the cleanup from it
// (FinishInterruptedCleanup): the user file is written again from the plan,
// the block in flight gets its old bytes back and the booths from there on
// are done. A journal cut short is no journal: nothing was changed before it
// was whole.

#include <cstdint>
#include <string_view>

#include "host/clock.h"
#include "host/dos_file.h"

namespace data {

inline constexpr std::string_view kCleanupJournalFileName = "PLARK.CL$";

// Removes every user record whose last visit lies `inactivityDays` or more
// days before today (a date in the future never qualifies) and moves every
// booth's Voted bytes of the callers after a removed record down with their
// records, the freed last bytes set to 0. Holds the user file's and then the
// booth file's whole-file locks; finishes an interrupted cleanup first.
// Reads each file once through a bounded buffer when nobody is removed,
// twice the user file otherwise. The files it leaves are those that removing
// one record at a time with CutRecords, restarting from record 0 each time,
// would leave. Termination signals wait until it is done. Returns the number
// of records removed.
uint32_t CleanupUsers(host::DosFile& users, host::DosFile& booths, int inactivityDays,
                      host::Clock& clock);

// The same with today's day number given (DayNumber of the date text).
uint32_t CleanupUsersOn(host::DosFile& users, host::DosFile& booths, int inactivityDays,
                        int32_t today);

// When a cleanup was cut off (PLARK.CL$ lies beside the files), finishes it
// under the user file's and the booth file's locks and removes the journal.
// True when there was one. Costs no lock when there is none. Call holding no
// lock on either file.
bool FinishInterruptedCleanup(host::DosFile& users, host::DosFile& booths);

// The same for a caller that holds the user file's lock and no booth lock,
// as a vote does before it sets a caller's Voted byte.
bool FinishInterruptedCleanupHoldingUsers(host::DosFile& users, host::DosFile& booths);

// Deletes a booth with the user file locked: a cut-off cleanup counts its
// progress in booth numbers, which the deletion shifts, so it is finished
// first, and no cleanup can start until the deletion is done.
void DeleteBoothBesideCleanup(host::DosFile& users, host::DosFile& booths, uint32_t record);

// The points between the cleanup's steps, for tests that stop it there.
enum class CleanupStep {
  JournalWritten,     // PLARK.CL$ is whole; nothing else changed
  UserBlockSaved,     // a block's old user records and "in flight" journalled
  UserBlockWritten,   // that block moved down, its progress not yet recorded
  UserBlockDone,      // its progress recorded
  UsersCut,           // PLARK.USR compacted and cut; no booth changed yet
  BoothBlockSaved,    // a block's old booths and "in flight" journalled
  BoothBlockWritten,  // that block's Voted bytes moved, progress not recorded
  BoothBlockDone,     // its progress recorded
};
using CleanupStepHook = void (*)(CleanupStep step);
// Null (the default) in every normal run.
void SetCleanupStepHook(CleanupStepHook hook);

}  // namespace data
