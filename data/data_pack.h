#pragma once
// Packing PLARK.ASW, and finishing a packing that was cut off.
//
// Packing copies the answers the booths point to into PLARK.A$W, writes a
// journal (PLARK.PK$) holding every booth's answer positions before and
// after, points the booths at the new positions and renames PLARK.A$W over
// PLARK.ASW. A program killed between the booth updates and the rename
// leaves booths pointing into a file that never took its place; the journal
// lets the next program that opens the files put them back as they were
// before packing (FinishInterruptedPack). Each rename and removal is synced
// in the directory, so the order of the steps holds after a crash too.

#include <cstdint>

#include "data/data_files.h"
#include "host/dos_file.h"

namespace data {

inline constexpr std::string_view kPackedAnswerFileName = "PLARK.A$W";
inline constexpr std::string_view kPackJournalFileName = "PLARK.PK$";

// The points between packing's steps, for tests that stop a packing there.
enum class PackStep {
  AnswersWritten,  // PLARK.A$W is whole and synced; nothing else changed
  JournalWritten,  // PLARK.PK$ is whole and synced; no booth changed yet
  BoothUpdated,    // after each booth whose positions changed
  BoothsUpdated,   // every booth points into PLARK.A$W, synced
  Renamed,         // PLARK.A$W is PLARK.ASW; the journal is still there
};
using PackStepHook = void (*)(PackStep step);
// Null (the default) in every normal run.
void SetPackStepHook(PackStepHook hook);

// Packs the answer file of the open, writable booth and answer files, under
// the whole booth file's and answer file's locks; finishes an interrupted
// packing first. Termination signals wait until it is done. Call holding no
// lock on either file. A failure is a run-time error that leaves both files
// as they were before.
void PackAnswers(host::DosFile& booths, host::DosFile& answers);

// When a packing was cut off (PLARK.PK$ or PLARK.A$W lies beside the files),
// puts every booth back to the answer positions it had before that packing,
// under both files' locks, and removes the leftovers. True when there were
// any. Costs no lock when there are none. Call holding no lock on either.
bool FinishInterruptedPack(host::DosFile& booths, host::DosFile& answers);

}  // namespace data
