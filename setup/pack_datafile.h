#pragma once
// Packing PLARK.ASW: only the answers the booths point to are copied, booth
// by booth, into PLARK.A$W, which then takes the old file's place in one
// rename. Doors on other nodes are held off by the booth and answer file
// locks for the whole run, so none reads a half-packed file or appends to
// the old one.

#include "setup/setup_state.h"

namespace setup {

enum class PackResult { Packed, NoBoothFile, NoAnswerFile };

// The copy itself, on the files of the current directory.
PackResult PackAnswerFile();

// The question, then (on Y or Enter) PackPending := 0 and the packing, with
// an error box for a missing file. N leaves PackPending as it is.
void PackDatafile(SetupState& state);

}  // namespace setup
