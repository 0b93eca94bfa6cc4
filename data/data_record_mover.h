#pragma once
// The record mover: removes records from an open file of fixed-size records
// by moving the later ones down through a bounded work buffer.

#include <cstddef>
#include <cstdint>

#include "host/dos_file.h"

namespace data {

// Removes `count` records from 0-based record `first` on (fewer when the file
// ends sooner) and cuts the file after the last record left. Returns 0 when
// done, 1 when nothing was done because the work buffer would be smaller than
// one record or could not be had. File errors are run-time I/O errors.
// Takes no lock: the caller holds the whole-file lock (see data_files.h).
int CutRecords(host::DosFile& file, uint64_t first, uint64_t count, size_t bufferSize);

}  // namespace data
