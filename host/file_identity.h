#pragma once
// Whether an open file is still the one its name leads to on disk.
//
// A program that rebuilds a file and renames the new one over the old (the
// setup packing the answer file) leaves every other node's open handle on the
// old, unlinked file. A node checks this before it trusts its handle.

#include "host/dos_file.h"

namespace host {

// False when the file named by file.Name() is missing or is another file than
// the one `file` has open.
bool StillNamed(const DosFile& file);

}  // namespace host
