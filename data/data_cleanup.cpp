#include "data/data_cleanup.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/dates.h"
#include "data/data_delete.h"
#include "data/data_files.h"
#include "data/data_records.h"
#include "data/journal_file.h"
#include "data/little_endian.h"
#include "host/dos_error.h"
#include "host/exit.h"
#include "host/process_signals.h"

namespace data {
namespace {

constexpr size_t kUser = UserRecord::kSize;
constexpr size_t kBooth = BoothRecord::kSize;

// Records per block: the buffer and the journal's undo area stay at about
// 40 KB whatever the file sizes. Where the journal cannot have that much
// room (a full disk, a file-size limit) blocks of one record are used.
constexpr uint32_t kUserChunk = 80;
constexpr uint32_t kBoothChunk = 16;

CleanupStepHook g_stepHook = nullptr;

void Step(CleanupStep step) {
  if (g_stepHook) g_stepHook(step);
}

int64_t AgeInDays(int32_t today, uint32_t lastUsed) {
  return static_cast<int64_t>(today) - common::PackedDayNumber(lastUsed);
}

// The journal:
//   0  "PLCL"
//   4  the user file's record count before the cleanup
//   8  user records per block, 12 booth records per block
//  16  booths whose Voted bytes move (0 when no removed caller has any)
//  20  progress: phase, first record, record count (32 bits each)
//  32  one bit per old user record, set for a removed one
//      the undo area: the old bytes of the block in flight
//      "CLOK"
// It is written whole, the tail last, before either file changes. The
// progress record lies in the first page and is written by one pwrite(), so
// a kill leaves it whole, the old one or the new.
constexpr char kHead[4] = {'P', 'L', 'C', 'L'};
constexpr char kTail[4] = {'C', 'L', 'O', 'K'};
constexpr uint64_t kProgressOffset = 20;
constexpr uint64_t kBitsOffset = 32;

enum Phase : uint32_t {
  kNothingDone = 0,
  kUserBlockInFlight = 1,   // first = source record, count = source records
  kUsersDoneTo = 2,         // first = next source record
  kBoothBlockInFlight = 3,  // first, count = booth records
  kBoothsDoneTo = 4,        // first = next booth record
};

struct Plan {
  uint32_t oldUsers = 0;
  uint32_t userChunk = kUserChunk;
  uint32_t boothChunk = kBoothChunk;
  uint32_t boothsToMove = 0;
  std::vector<uint8_t> removedBits;

  bool Removed(uint64_t index) const { return (removedBits[index / 8] >> (index % 8) & 1) != 0; }
  uint64_t UndoOffset() const { return kBitsOffset + removedBits.size(); }
  uint64_t UndoSize() const {
    return std::max<uint64_t>(uint64_t{userChunk} * kUser, uint64_t{boothChunk} * kBooth);
  }
  uint64_t JournalSize() const { return UndoOffset() + UndoSize() + sizeof kTail; }
  // Kept records among the first `records`.
  uint64_t KeptBefore(uint64_t records) const {
    uint64_t kept = 0;
    for (uint64_t i = 0; i < records; ++i) kept += Removed(i) ? 0 : 1;
    return kept;
  }
};

struct Progress {
  uint32_t phase = kNothingDone, first = 0, count = 0;
};

class Journal {
 public:
  // 0 when whole; else the journal is removed again and the DOS error given.
  int Create(const Plan& plan) {
    plan_ = plan;
    std::vector<uint8_t> bytes(static_cast<size_t>(plan.JournalSize()), 0);
    std::memcpy(bytes.data(), kHead, sizeof kHead);
    Put32(bytes.data() + 4, plan.oldUsers);
    Put32(bytes.data() + 8, plan.userChunk);
    Put32(bytes.data() + 12, plan.boothChunk);
    Put32(bytes.data() + 16, plan.boothsToMove);
    std::copy(plan.removedBits.begin(), plan.removedBits.end(), bytes.begin() + kBitsOffset);
    std::memcpy(bytes.data() + bytes.size() - sizeof kTail, kTail, sizeof kTail);
    int err = file_.TryOpen(kCleanupJournalFileName, host::DosFile::Mode::Rewrite, 1);
    // Not synced: a kill keeps what was written, and neither data file is
    // synced either. Its removal is, so a finished plan cannot come back.
    if (err == 0) err = file_.TryWriteAt(0, bytes.data(), bytes.size());
    if (err != 0) {
      file_.Close();
      host::EraseFile(kCleanupJournalFileName);
    }
    return err;
  }

  // False when there is no whole journal: then nothing was changed.
  bool Load(Progress& progress) {
    if (file_.TryOpen(kCleanupJournalFileName, host::DosFile::Mode::Reset, 1) != 0) return false;
    const uint64_t size = file_.ByteSize();
    if (size < kBitsOffset + sizeof kTail) return false;
    std::array<uint8_t, kBitsOffset> head;
    file_.ReadAt(0, head.data(), head.size());
    if (std::memcmp(head.data(), kHead, sizeof kHead) != 0) return false;
    plan_.oldUsers = Get32(head.data() + 4);
    plan_.userChunk = Get32(head.data() + 8);
    plan_.boothChunk = Get32(head.data() + 12);
    plan_.boothsToMove = Get32(head.data() + 16);
    if (plan_.userChunk == 0 || plan_.userChunk > kUserChunk || plan_.boothChunk == 0 ||
        plan_.boothChunk > kBoothChunk)
      return false;
    plan_.removedBits.assign((uint64_t{plan_.oldUsers} + 7) / 8, 0);
    if (size != plan_.JournalSize()) return false;
    std::array<uint8_t, sizeof kTail> tail;
    file_.ReadAt(size - sizeof kTail, tail.data(), tail.size());
    if (std::memcmp(tail.data(), kTail, sizeof kTail) != 0) return false;
    file_.ReadAt(kBitsOffset, plan_.removedBits.data(), plan_.removedBits.size());
    progress = {Get32(head.data() + kProgressOffset), Get32(head.data() + kProgressOffset + 4),
                Get32(head.data() + kProgressOffset + 8)};
    return true;
  }

  const Plan& plan() const { return plan_; }

  void Record(const Progress& progress) {
    std::array<uint8_t, 12> bytes;
    Put32(bytes.data(), progress.phase);
    Put32(bytes.data() + 4, progress.first);
    Put32(bytes.data() + 8, progress.count);
    file_.WriteAt(kProgressOffset, bytes.data(), bytes.size());
  }
  // The old bytes of a block, and then that it is in flight.
  void SaveUndo(const uint8_t* bytes, size_t size, const Progress& inFlight) {
    file_.WriteAt(plan_.UndoOffset(), bytes, size);
    Record(inFlight);
  }
  void ReadUndo(uint8_t* bytes, size_t size) { file_.ReadAt(plan_.UndoOffset(), bytes, size); }

  void Remove() {
    file_.Close();
    EraseAndSync(kCleanupJournalFileName);
  }

 private:
  host::DosFile file_;
  Plan plan_;
};

// Puts back the old bytes of the block a kill cut off.
void RestoreBlock(host::DosFile& file, Journal& journal, uint64_t first, uint64_t count) {
  const uint64_t size = file.Size();
  if (first >= size) return;
  count = std::min(count, size - first);
  std::vector<uint8_t> bytes(static_cast<size_t>(count * file.RecordSize()));
  journal.ReadUndo(bytes.data(), bytes.size());
  file.Seek(first);
  file.Write(bytes.data(), static_cast<size_t>(count));
}

// Moves the kept user records down from source record `from` on, as far as
// the file reaches, and cuts the file after the last one.
void CompactUsers(host::DosFile& users, Journal& journal, uint64_t from) {
  const Plan& plan = journal.plan();
  const uint64_t size = std::min<uint64_t>(users.Size(), plan.oldUsers);
  uint64_t to = plan.KeptBefore(from);
  std::vector<uint8_t> chunk(size_t{plan.userChunk} * kUser);
  std::vector<uint8_t> old(chunk.size());
  while (from < size) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(plan.userChunk, size - from));
    users.Seek(from);
    users.Read(chunk.data(), n);
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
      if (plan.Removed(from + k)) continue;
      if (kept != k) std::memmove(chunk.data() + kept * kUser, chunk.data() + k * kUser, kUser);
      ++kept;
    }
    // Nothing before the first removed record moves.
    if (kept > 0 && (to != from || kept != n)) {
      users.Seek(to);
      users.Read(old.data(), kept);
      journal.SaveUndo(old.data(), kept * kUser,
                       {kUserBlockInFlight, static_cast<uint32_t>(from), static_cast<uint32_t>(n)});
      Step(CleanupStep::UserBlockSaved);
      users.Seek(to);
      users.Write(chunk.data(), kept);
      Step(CleanupStep::UserBlockWritten);
      journal.Record({kUsersDoneTo, static_cast<uint32_t>(from + n), 0});
      Step(CleanupStep::UserBlockDone);
    }
    to += kept;
    from += n;
  }
  // A record appended since the plan was made has no place in it.
  users.Seek(plan.KeptBefore(plan.oldUsers));
  users.Truncate();
  journal.Record({kBoothsDoneTo, 0, 0});
  Step(CleanupStep::UsersCut);
}

// Moves each kept caller's Voted byte to the caller's new record number in
// booths `first` on; the bytes freed at the end become 0.
void MoveVotes(host::DosFile& booths, Journal& journal, uint64_t first) {
  const Plan& plan = journal.plan();
  std::array<uint16_t, kMaxUsers> source{};
  size_t keptCallers = 0;
  for (size_t j = 0; j < kMaxUsers; ++j)
    if (j >= plan.oldUsers || !plan.Removed(j)) source[keptCallers++] = static_cast<uint16_t>(j);

  const uint64_t count = std::min<uint64_t>(BoothCount(booths), plan.boothsToMove);
  std::vector<uint8_t> chunk(size_t{plan.boothChunk} * kBooth);
  std::array<uint8_t, kMaxUsers> voted;
  while (first < count) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(plan.boothChunk, count - first));
    booths.Seek(first);
    booths.Read(chunk.data(), n);
    journal.SaveUndo(chunk.data(), n * kBooth,
                     {kBoothBlockInFlight, static_cast<uint32_t>(first), static_cast<uint32_t>(n)});
    Step(CleanupStep::BoothBlockSaved);
    for (size_t k = 0; k < n; ++k) {
      uint8_t* flags = chunk.data() + k * kBooth + BoothRecord::kVotedOffset;
      for (size_t i = 0; i < keptCallers; ++i) voted[i] = flags[source[i]];
      std::fill(voted.begin() + static_cast<std::ptrdiff_t>(keptCallers), voted.end(), 0);
      std::memcpy(flags, voted.data(), voted.size());
    }
    booths.Seek(first);
    booths.Write(chunk.data(), n);
    Step(CleanupStep::BoothBlockWritten);
    first += n;
    journal.Record({kBoothsDoneTo, static_cast<uint32_t>(first), 0});
    Step(CleanupStep::BoothBlockDone);
  }
}

// Finishes the cleanup the journal describes, from where its progress says.
void RunFrom(host::DosFile& users, host::DosFile& booths, Journal& journal,
             const Progress& progress) {
  switch (progress.phase) {
    case kUserBlockInFlight: {
      const uint64_t to = journal.plan().KeptBefore(progress.first);
      const uint64_t kept =
          journal.plan().KeptBefore(uint64_t{progress.first} + progress.count) - to;
      RestoreBlock(users, journal, to, kept);
      CompactUsers(users, journal, progress.first);
      MoveVotes(booths, journal, 0);
      break;
    }
    case kUsersDoneTo:
    case kNothingDone:
      CompactUsers(users, journal, progress.first);
      MoveVotes(booths, journal, 0);
      break;
    case kBoothBlockInFlight:
      RestoreBlock(booths, journal, progress.first, progress.count);
      MoveVotes(booths, journal, progress.first);
      break;
    case kBoothsDoneTo:
    default: MoveVotes(booths, journal, progress.first); break;
  }
  journal.Remove();
}

bool FinishLocked(host::DosFile& users, host::DosFile& booths) {
  if (!host::FileExists(kCleanupJournalFileName)) return false;
  host::TerminationDeferred deferred;
  Journal journal;
  Progress progress;
  if (journal.Load(progress)) {
    RunFrom(users, booths, journal, progress);
  } else {
    // Cut short while being written: neither file was touched.
    journal.Remove();
  }
  return true;
}

}  // namespace

void SetCleanupStepHook(CleanupStepHook hook) { g_stepHook = hook; }

bool FinishInterruptedCleanup(host::DosFile& users, host::DosFile& booths) {
  if (!host::FileExists(kCleanupJournalFileName)) return false;
  auto userLock = LockUserFile(users);
  return FinishInterruptedCleanupHoldingUsers(users, booths);
}

void DeleteBoothBesideCleanup(host::DosFile& users, host::DosFile& booths, uint32_t record) {
  auto userLock = LockUserFile(users);
  FinishInterruptedCleanupHoldingUsers(users, booths);
  DeleteBooth(booths, record);
}

bool FinishInterruptedCleanupHoldingUsers(host::DosFile& users, host::DosFile& booths) {
  if (!host::FileExists(kCleanupJournalFileName)) return false;
  auto boothLock = LockBoothFile(booths);
  return FinishLocked(users, booths);
}

uint32_t CleanupUsers(host::DosFile& users, host::DosFile& booths, int inactivityDays,
                      host::Clock& clock) {
  const int32_t today = common::PackedDayNumber(common::PackedNow(clock));
  return CleanupUsersOn(users, booths, inactivityDays, today);
}

uint32_t CleanupUsersOn(host::DosFile& users, host::DosFile& booths, int inactivityDays,
                        int32_t today) {
  auto userLock = LockUserFile(users);
  auto boothLock = LockBoothFile(booths);
  // The callers move and then their Voted bytes: a SIGTERM waits for both.
  host::TerminationDeferred deferred;
  FinishLocked(users, booths);
  // The plan counts booths; a cut-off deletion still holds one twice.
  FinishInterruptedDeletionLocked(booths);

  // One read of the user file makes the plan; nothing is written when
  // nobody is removed.
  const uint64_t size = std::min<uint64_t>(users.Size(), UINT32_MAX);
  Plan plan;
  plan.oldUsers = static_cast<uint32_t>(size);
  plan.removedBits.assign(static_cast<size_t>((size + 7) / 8), 0);
  std::vector<uint8_t> chunk(kUserChunk * kUser);
  bool votesMove = false;
  uint32_t removedCount = 0;
  for (uint64_t from = 0; from < size;) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(kUserChunk, size - from));
    users.Seek(from);
    users.Read(chunk.data(), n);
    for (size_t k = 0; k < n; ++k) {
      std::span<const uint8_t, kUser> bytes(chunk.data() + k * kUser, kUser);
      if (AgeInDays(today, UserRecord::Decode(bytes).LastUsed) < inactivityDays) continue;
      const uint64_t index = from + k;
      plan.removedBits[index / 8] =
          static_cast<uint8_t>(plan.removedBits[index / 8] | 1u << (index % 8));
      if (index < kMaxUsers) votesMove = true;
      ++removedCount;
    }
    from += n;
  }
  if (removedCount == 0) return 0;
  plan.boothsToMove = votesMove ? BoothCount(booths) : 0;

  Journal journal;
  {
    // A journal that does not fit leaves both files as they were: then
    // nobody is removed this time.
    // A run-time error before either file changed removes the journal.
    host::ExitHandlerScope guard([] { host::EraseFile(kCleanupJournalFileName); });
    if (journal.Create(plan) != 0) {
      plan.userChunk = plan.boothChunk = 1;
      if (journal.Create(plan) != 0) return 0;
    }
    guard.Dismiss();
  }
  Step(CleanupStep::JournalWritten);
  RunFrom(users, booths, journal, {});
  return removedCount;
}

}  // namespace data
