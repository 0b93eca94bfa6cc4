#include "data/data_pack.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_delete.h"
#include "data/data_records.h"
#include "data/journal_file.h"
#include "data/little_endian.h"
#include "host/dos_error.h"
#include "host/exit.h"
#include "host/process_signals.h"

namespace data {
namespace {

using Positions = std::array<int32_t, kAnswerSlots>;

PackStepHook g_stepHook = nullptr;

void Step(PackStep step) {
  if (g_stepHook) g_stepHook(step);
}

// The journal: "PLPK", the booth count (32 bits), then per booth its 64
// positions before and its 64 after packing (32 bits each), then "PKOK".
// A journal cut short is no journal: no booth was touched before it was whole.
constexpr char kJournalHead[4] = {'P', 'L', 'P', 'K'};
constexpr char kJournalTail[4] = {'P', 'K', 'O', 'K'};
constexpr size_t kJournalBooth = 2 * kAnswerSlots * 4;

void AppendSigned32(std::string& out, int32_t value) {
  uint8_t bytes[4];
  data::Put32(bytes, static_cast<uint32_t>(value));
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

int32_t GetSigned32(const uint8_t* bytes) { return static_cast<int32_t>(data::Get32(bytes)); }

void WriteJournal(const std::vector<Positions>& before, const std::vector<Positions>& after) {
  std::string bytes(kJournalHead, sizeof kJournalHead);
  AppendSigned32(bytes, static_cast<int32_t>(before.size()));
  for (size_t r = 0; r < before.size(); ++r) {
    for (int32_t p : before[r]) AppendSigned32(bytes, p);
    for (int32_t p : after[r]) AppendSigned32(bytes, p);
  }
  bytes.append(kJournalTail, sizeof kJournalTail);
  host::DosFile journal;
  journal.Open(kPackJournalFileName, host::DosFile::Mode::Rewrite, 1);
  journal.WriteAt(0, bytes.data(), bytes.size());
  journal.Sync();
  journal.Close();
  SyncDirectoryOf(kPackJournalFileName);
}

bool ReadJournal(std::vector<Positions>& before, std::vector<Positions>& after) {
  host::DosFile journal;
  if (journal.TryOpen(kPackJournalFileName, host::DosFile::Mode::ReadOnly, 1) != 0) return false;
  const uint64_t size = journal.ByteSize();
  if (size < 12) return false;
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (journal.ReadSomeAt(0, bytes.data(), bytes.size()) != bytes.size()) return false;
  if (std::memcmp(bytes.data(), kJournalHead, 4) != 0 ||
      std::memcmp(bytes.data() + bytes.size() - 4, kJournalTail, 4) != 0)
    return false;
  const auto count = data::Get32(bytes.data() + 4);
  if ((size - 12) / kJournalBooth != count || (size - 12) % kJournalBooth != 0) return false;
  before.assign(count, {});
  after.assign(count, {});
  const uint8_t* p = bytes.data() + 8;
  for (uint32_t r = 0; r < count; ++r) {
    for (int32_t& v : before[r]) v = GetSigned32(p), p += 4;
    for (int32_t& v : after[r]) v = GetSigned32(p), p += 4;
  }
  return true;
}

int CountOf(const Positions& positions) {
  int n = 0;
  while (n < kAnswerSlots && positions[static_cast<size_t>(n)] >= 0) ++n;
  return n;
}

bool FinishInterruptedPackLocked(host::DosFile& booths) {
  const bool journal = host::FileExists(kPackJournalFileName);
  const bool packed = host::FileExists(kPackedAnswerFileName);
  if (!journal && !packed) return false;
  host::TerminationDeferred deferred;
  std::vector<Positions> before, after;
  // Without PLARK.A$W the rename was done and every booth points into the
  // new PLARK.ASW; without a whole journal no booth was touched yet.
  if (packed && ReadJournal(before, after)) {
    const uint32_t count =
        std::min<uint32_t>(static_cast<uint32_t>(before.size()), BoothCount(booths));
    for (uint32_t r = 0; r < count; ++r) {
      const int n = CountOf(before[r]);
      if (n == 0) continue;
      BoothRecord booth = ReadBoothLocked(booths, r);
      // Only the answers packing moved go back; an answer a node added
      // since stands in the old file already. A record that is neither all
      // "after" is left alone: it was not updated, or is no longer that booth.
      bool updated = true;
      for (int j = 0; j < n; ++j)
        if (booth.AnswerPos[static_cast<size_t>(j)] != after[r][static_cast<size_t>(j)])
          updated = false;
      if (!updated) continue;
      bool changed = false;
      for (int j = 0; j < n; ++j) {
        auto& pos = booth.AnswerPos[static_cast<size_t>(j)];
        if (pos != before[r][static_cast<size_t>(j)]) changed = true;
        pos = before[r][static_cast<size_t>(j)];
      }
      if (changed) WriteBoothLocked(booths, r, booth);
    }
    booths.Sync();
  }
  // PLARK.A$W goes first: a journal alone then means "nothing to undo".
  EraseAndSync(kPackedAnswerFileName);
  EraseAndSync(kPackJournalFileName);
  return true;
}

}  // namespace

void SetPackStepHook(PackStepHook hook) { g_stepHook = hook; }

bool FinishInterruptedPack(host::DosFile& booths, host::DosFile& answers) {
  if (!host::FileExists(kPackJournalFileName) && !host::FileExists(kPackedAnswerFileName))
    return false;
  auto boothLock = LockBoothFile(booths);
  ReopenIfReplaced(answers);
  auto answerLock = LockAnswerFile(answers);
  return FinishInterruptedPackLocked(booths);
}

void PackAnswers(host::DosFile& booths, host::DosFile& answers) {
  // Booth file first, then the answer file, as every node takes them.
  auto boothLock = LockBoothFile(booths);
  ReopenIfReplaced(answers);
  auto answerLock = LockAnswerFile(answers);
  host::TerminationDeferred deferred;
  FinishInterruptedPackLocked(booths);
  // Its journal counts booths; a cut-off deletion still holds one twice.
  FinishInterruptedDeletionLocked(booths);

  const uint32_t count = BoothCount(booths);
  std::vector<Positions> before(count), after(count);
  {
    // The new file and the journal are written whole before any booth is
    // touched, so a full disk or any other failure until then leaves both
    // files as they were. A run-time error until then removes PLARK.A$W and
    // the journal; after it the journal must stay for the next program to
    // undo the booth updates.
    host::ExitHandlerScope guard([] {
      host::EraseFile(kPackJournalFileName);
      host::EraseFile(kPackedAnswerFileName);
    });
    host::DosFile packed;
    packed.Open(kPackedAnswerFileName, host::DosFile::Mode::Rewrite, 1);
    uint64_t size = 0;
    for (uint32_t record = 0; record < count; ++record) {
      const BoothRecord booth = ReadBoothLocked(booths, record);
      before[record] = after[record] = booth.AnswerPos;
      const auto answerCount = static_cast<size_t>(AnswerCount(booth));
      for (size_t j = 0; j < answerCount; ++j) {
        const std::string bytes = EncodeAnswer(ReadAnswer(answers, booth.AnswerPos[j]));
        if (size + bytes.size() > static_cast<uint64_t>(INT32_MAX))
          host::RunTimeError(host::kDosDiskWriteError, kPackedAnswerFileName);
        after[record][j] = static_cast<int32_t>(size);
        packed.WriteAt(size, bytes.data(), bytes.size());
        size += bytes.size();
      }
    }
    packed.Sync();
    packed.Close();
    Step(PackStep::AnswersWritten);
    WriteJournal(before, after);
    guard.Dismiss();
  }
  Step(PackStep::JournalWritten);

  for (uint32_t record = 0; record < count; ++record) {
    if (before[record] == after[record]) continue;
    BoothRecord booth = ReadBoothLocked(booths, record);
    booth.AnswerPos = after[record];
    WriteBoothLocked(booths, record, booth);
    Step(PackStep::BoothUpdated);
  }
  booths.Sync();
  Step(PackStep::BoothsUpdated);

  // One rename puts the new file in the old one's place: there is no moment
  // without a PLARK.ASW. Nodes reopen the name once the booth lock is free.
  if (int err = host::RenameFile(kPackedAnswerFileName, kAnswerFileName); err != 0)
    host::RunTimeError(err, kPackedAnswerFileName);
  Step(PackStep::Renamed);
  EraseAndSync(kPackJournalFileName);
  answerLock.Release();
}

}  // namespace data
