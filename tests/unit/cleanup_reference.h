#pragma once
// The cleanup of inactive callers done record by record, as the door's
// original algorithm does it: scan from record 0, cut the first expired
// record with the record mover, move every booth's Voted bytes after it down
// by one, and start again from record 0 until a scan finds nothing. Quadratic;
// kept as the yardstick the linear cleanup is measured and checked against.

#include <array>
#include <cstdint>
#include <cstring>

#include "common/dates.h"
#include "data/data_record_mover.h"
#include "data/data_records.h"
#include "host/dos_file.h"

namespace cleanupref {

// Voted bytes i+1..1999 move to i..1998 in every booth; byte 1999 := 0.
inline void ShiftVotes(host::DosFile& booths, uint64_t removed) {
  if (removed >= data::kMaxUsers) return;
  std::array<uint8_t, data::BoothRecord::kSize> bytes;
  const uint64_t count = booths.Size();
  for (uint64_t b = 0; b < count; ++b) {
    booths.Seek(b);
    booths.Read(bytes.data());
    uint8_t* voted = bytes.data() + data::BoothRecord::kVotedOffset;
    std::memmove(voted + removed, voted + removed + 1, data::kMaxUsers - 1 - removed);
    voted[data::kMaxUsers - 1] = 0;
    booths.Seek(b);
    booths.Write(bytes.data());
  }
}

inline uint32_t ReferenceCleanup(host::DosFile& users, host::DosFile& booths, int inactivityDays,
                                 int32_t today) {
  uint32_t removed = 0;
  std::array<uint8_t, data::UserRecord::kSize> bytes;
  for (;;) {
    bool cut = false;
    const uint64_t size = users.Size();
    for (uint64_t r = 0; r < size && !cut; ++r) {
      users.Seek(r);
      users.Read(bytes.data());
      const uint32_t lastUsed = data::UserRecord::Decode(bytes).LastUsed;
      const int32_t age = today - common::PackedDayNumber(lastUsed);
      if (age < inactivityDays) continue;
      // A mover that cannot work would find the same record forever.
      if (data::CutRecords(users, r, 1, 2560) != 0) return removed;
      ShiftVotes(booths, r);
      ++removed;
      cut = true;
    }
    if (!cut) return removed;
  }
}

}  // namespace cleanupref
