#pragma once
// Deleting a booth, and finishing a deletion that was cut off.
//
// The deletion moves every later booth record down by one, a record at a
// time, and then cuts the last record off. Before it changes the booth file
// it writes a small journal (PLARK.DL$): the deleted record, the record count
// before, and the next record to fill. After each record is moved the journal
// says so. A program killed at any instant leaves the journal, and the next
// program that opens the booth file finishes the deletion from it
// (FinishInterruptedDeletion): the record the journal names is filled again
// from its successor, which the move has not touched yet, and on from there.
// A journal cut short is no journal: nothing was changed before it was whole.
//
// Every program that writes booth records finishes a cut-off deletion first,
// so the file the journal speaks of is the one the next program finds.

#include <cstdint>
#include <string_view>

#include "host/dos_file.h"

namespace data {

inline constexpr std::string_view kDeleteJournalFileName = "PLARK.DL$";

// When a deletion was cut off (PLARK.DL$ lies beside the booth file),
// finishes it under the whole booth file's lock and removes the journal.
// True when there was one. Costs no lock when there is none. Call holding no
// lock on the booth file.
bool FinishInterruptedDeletion(host::DosFile& booths);
// The same for a caller that holds the whole booth file's lock.
bool FinishInterruptedDeletionLocked(host::DosFile& booths);

// The points between the deletion's steps, for tests that stop it there.
enum class DeleteStep {
  JournalWritten,  // PLARK.DL$ is whole; the booth file is as it was
  RecordMoved,     // a record filled from its successor, progress not recorded
  RecordDone,      // its progress recorded
  Truncated,       // the last record cut off; the journal still there
};
using DeleteStepHook = void (*)(DeleteStep step);
// Null (the default) in every normal run.
void SetDeleteStepHook(DeleteStepHook hook);

}  // namespace data
