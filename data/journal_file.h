#pragma once
// The journals and temporary files beside the data files: a rename, a new
// file or a removal is settled only once the directory is synced.

#include <string_view>

namespace data {

// Syncs the directory that holds `name`; a failure is a run-time error.
void SyncDirectoryOf(std::string_view name);
// Removes `name`, when it is there, and syncs its directory.
void EraseAndSync(std::string_view name);

}  // namespace data
