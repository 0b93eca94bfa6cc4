/*
 * Closes a gap in a file of fixed-size records by copying the tail down in buffer-sized steps,
 * front to back, then cutting off the leftover end.
 */
#include "data/data_record_mover.h"

#include <algorithm>
#include <memory>
#include <new>

namespace data {

int CutRecords(host::DosFile& file, uint64_t first, uint64_t count, size_t bufferSize) {
  const uint64_t size = file.Size();
  const size_t recordSize = file.RecordSize();
  if (first >= size) return 0;  // nothing lies there; the file stays as it is
  if (count > size - first) count = size - first;
  if (count == 0) return 0;
  if (recordSize == 0 || bufferSize < recordSize) return 1;
  std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[bufferSize]);
  if (!buffer) return 1;

  const uint64_t perStep = bufferSize / recordSize;
  uint64_t from = first + count;
  uint64_t to = first;
  // With 10 records, first 2, count 3 and a buffer for 4, records 5-8 go to 2-5, then 9 to 6, and
  // the file is cut at 7.
  while (from < size) {
    const uint64_t n = std::min<uint64_t>(perStep, size - from);
    file.Seek(from);
    file.Read(buffer.get(), static_cast<size_t>(n));
    file.Seek(to);
    file.Write(buffer.get(), static_cast<size_t>(n));
    from += n;
    to += n;
  }
  file.Seek(size - count);
  file.Truncate();
  return 0;
}

}  // namespace data
