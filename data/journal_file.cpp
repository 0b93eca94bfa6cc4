/*
 * Reports a failed erase or directory sync as a run-time error under the given name; a missing
 * file returns early, without a sync.
 */
#include "data/journal_file.h"

#include "host/dos_file.h"
#include "host/exit.h"

namespace data {

void SyncDirectoryOf(std::string_view name) {
  if (int err = host::SyncDirectory(host::ResolvePath(name)); err != 0)
    host::RunTimeError(err, name);
}

void EraseAndSync(std::string_view name) {
  if (!host::FileExists(name)) return;
  if (int err = host::EraseFile(name); err != 0) host::RunTimeError(err, name);
  SyncDirectoryOf(name);
}

}  // namespace data
