#pragma once
// The setup's packing of PLARK.ASW (data::PackAnswers): doors on other nodes
// are held off by the booth and answer file locks for the whole run, so none
// reads a half-packed file or appends to the old one.

#include "setup/setup_state.h"

namespace setup {

enum class PackResult { Packed, NoBoothFile, NoAnswerFile, NotWritable };

// The copy itself, on the files of the current directory.
PackResult PackAnswerFile();

// At start: puts back the booths of a packing that was cut off (a kill, a
// crash) and removes its leftovers.
void FinishInterruptedPacking();
// And finishes a booth deletion that was cut off.
void FinishInterruptedDeletion();
// And finishes a door's cleanup of the user file that was cut off.
void FinishInterruptedCleanup();

// The question, then (on Y or Enter) PackPending := 0 and the packing, with
// an error box for a missing file or one that cannot be written (PackPending
// then stays set). N leaves PackPending as it is.
void PackDatafile(SetupState& state);

}  // namespace setup
