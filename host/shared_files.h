#pragma once
// Files that several nodes (and the setup) open at once in one directory.

#include <string_view>

#include "host/dos_file.h"

namespace host {

// Creates the named file empty when it does not exist, and never truncates
// one that does (another node may have just created and written it). 0 on
// success, else the DOS error number. It opens and closes a descriptor of the
// file, which drops this process's locks on it: call it holding none.
int CreateIfMissing(std::string_view dosName);

// Whether `file` is still the file its name leads to. A program that rebuilds
// a file and renames the new one over the old (the setup packing the answer
// file) leaves every other node's handle on the old, unlinked file. False
// when the name leads nowhere or to another file.
bool StillNamed(const DosFile& file);

}  // namespace host
