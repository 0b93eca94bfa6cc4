#include "data/data_delete.h"

#include <array>
#include <cstring>

#include "data/data_files.h"
#include "data/data_records.h"
#include "data/journal_file.h"
#include "data/little_endian.h"
#include "host/dos_error.h"
#include "host/exit.h"
#include "host/process_signals.h"

namespace data {
namespace {

DeleteStepHook g_stepHook = nullptr;

void Step(DeleteStep step) {
  if (g_stepHook) g_stepHook(step);
}

// The journal:
//   0  "PLDL"
//   4  the deleted record
//   8  the booth file's record count before the deletion
//  12  the next record to fill from its successor
//  16  "DLOK"
// It is written whole by one pwrite() before the booth file changes; the
// progress is written alone, four bytes in the first page, so a kill leaves
// it whole, the old value or the new. A record is moved only after the
// progress names it, and its successor is untouched until the next step, so
// filling the named record again is always right, even over a torn write.
constexpr char kHead[4] = {'P', 'L', 'D', 'L'};
constexpr char kTail[4] = {'D', 'L', 'O', 'K'};
constexpr uint64_t kProgressOffset = 12;
constexpr size_t kJournalSize = 20;

struct Plan {
  uint32_t deleted = 0, count = 0, next = 0;
};

class Journal {
 public:
  void Create(const Plan& plan) {
    std::array<uint8_t, kJournalSize> bytes{};
    std::memcpy(bytes.data(), kHead, sizeof kHead);
    Put32(bytes.data() + 4, plan.deleted);
    Put32(bytes.data() + 8, plan.count);
    Put32(bytes.data() + kProgressOffset, plan.next);
    std::memcpy(bytes.data() + 16, kTail, sizeof kTail);
    // Not synced, as the booth file is not: a kill keeps what was written.
    int err = file_.TryOpen(kDeleteJournalFileName, host::DosFile::Mode::Rewrite, 1);
    if (err == 0) err = file_.TryWriteAt(0, bytes.data(), bytes.size());
    if (err != 0) {
      // The booth file is untouched: the deletion fails whole.
      file_.Close();
      host::EraseFile(kDeleteJournalFileName);
      host::RunTimeError(err, kDeleteJournalFileName);
    }
  }

  // False when there is no whole journal: then nothing was changed.
  bool Load(Plan& plan) {
    if (file_.TryOpen(kDeleteJournalFileName, host::DosFile::Mode::Reset, 1) != 0) return false;
    if (file_.ByteSize() != kJournalSize) return false;
    std::array<uint8_t, kJournalSize> bytes;
    file_.ReadAt(0, bytes.data(), bytes.size());
    if (std::memcmp(bytes.data(), kHead, sizeof kHead) != 0 ||
        std::memcmp(bytes.data() + 16, kTail, sizeof kTail) != 0)
      return false;
    plan = {Get32(bytes.data() + 4), Get32(bytes.data() + 8), Get32(bytes.data() + 12)};
    return plan.deleted < plan.count && plan.next >= plan.deleted && plan.next < plan.count;
  }

  void Record(uint32_t next) {
    std::array<uint8_t, 4> bytes;
    Put32(bytes.data(), next);
    file_.WriteAt(kProgressOffset, bytes.data(), bytes.size());
  }

  void Remove() {
    file_.Close();
    EraseAndSync(kDeleteJournalFileName);
  }

 private:
  host::DosFile file_;
};

// Fills records `plan.next` on from their successors and cuts the last one.
// A file already shorter than the plan's count was cut already.
void RunFrom(host::DosFile& booths, Journal& journal, const Plan& plan) {
  const uint32_t size = BoothCount(booths);
  if (size >= plan.count) {
    std::array<uint8_t, BoothRecord::kSize> record;
    for (uint32_t r = plan.next; r + 1 < size; ++r) {
      booths.Seek(r + 1);
      booths.Read(record.data());
      booths.Seek(r);
      booths.Write(record.data());
      Step(DeleteStep::RecordMoved);
      journal.Record(r + 1);
      Step(DeleteStep::RecordDone);
    }
    booths.Seek(size - 1);
    booths.Truncate();
    Step(DeleteStep::Truncated);
  }
  journal.Remove();
}

}  // namespace

void SetDeleteStepHook(DeleteStepHook hook) { g_stepHook = hook; }

bool FinishInterruptedDeletionLocked(host::DosFile& booths) {
  if (!host::FileExists(kDeleteJournalFileName)) return false;
  host::TerminationDeferred deferred;
  Journal journal;
  Plan plan;
  if (journal.Load(plan)) {
    RunFrom(booths, journal, plan);
  } else {
    // Cut short while being written: the booth file was not touched.
    journal.Remove();
  }
  return true;
}

bool FinishInterruptedDeletion(host::DosFile& booths) {
  if (!host::FileExists(kDeleteJournalFileName)) return false;
  auto lock = LockBoothFile(booths);
  return FinishInterruptedDeletionLocked(booths);
}

void DeleteBooth(host::DosFile& booths, uint32_t record) {
  auto lock = LockBoothFile(booths);
  host::TerminationDeferred deferred;
  FinishInterruptedDeletionLocked(booths);
  const uint32_t count = BoothCount(booths);
  if (record >= count) return;  // nothing lies there; the file stays as it is
  const Plan plan{record, count, record};
  Journal journal;
  journal.Create(plan);
  Step(DeleteStep::JournalWritten);
  RunFrom(booths, journal, plan);
}

}  // namespace data
