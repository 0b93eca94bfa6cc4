#include "data/data_files.h"

#include <algorithm>
#include <array>

#include "data/data_cleanup.h"
#include "data/data_delete.h"
#include "data/data_pack.h"
#include "host/dos_error.h"
#include "host/exit.h"
#include "host/process_signals.h"
#include "host/shared_files.h"

namespace data {

void OpenOrCreate(host::DosFile& file, std::string_view name, size_t recordSize) {
  int err = file.TryOpen(name, host::DosFile::Mode::Reset, recordSize);
  // Not a rewrite: a node starting at the same moment may already have
  // created the file and written its first record.
  if (err == host::kDosFileNotFound) {
    err = host::CreateIfMissing(name);
    if (err == 0) err = file.TryOpen(name, host::DosFile::Mode::Reset, recordSize);
  }
  // A file the door may only read would fail later, in the middle of a
  // vote; DOS refuses the read/write open itself.
  if (err == 0 && !file.IsWritable()) {
    file.Close();
    err = host::kDosAccessDenied;
  }
  if (err != 0) host::RunTimeError(err, name);
}

void OpenDataFiles(DataFiles& files) {
  OpenOrCreate(files.Booths, kBoothFileName, BoothRecord::kSize);
  OpenOrCreate(files.Answers, kAnswerFileName, 1);
  OpenOrCreate(files.Users, kUserFileName, UserRecord::kSize);
  // A packing cut off by a kill is undone before this visit reads a booth.
  FinishInterruptedPack(files.Booths, files.Answers);
  // A booth deletion, before it reads a booth number.
  FinishInterruptedDeletion(files.Booths);
  // And a cleanup, before this visit looks up its caller.
  FinishInterruptedCleanup(files.Users, files.Booths);
}

// --- Locks -----------------------------------------------------------------

host::DosFile::Lock LockUserFile(const host::DosFile& users) { return users.LockWhole(true); }

host::DosFile::Lock LockBoothFile(const host::DosFile& booths, bool exclusive) {
  return booths.LockWhole(exclusive);
}

host::DosFile::Lock LockBoothRecord(const host::DosFile& booths, uint32_t record, bool exclusive) {
  return booths.LockRecords(record, 1, exclusive);
}

host::DosFile::Lock LockAnswerFile(const host::DosFile& answers, bool exclusive) {
  return answers.LockWhole(exclusive);
}

// --- Booths ----------------------------------------------------------------

uint32_t BoothCount(const host::DosFile& booths) {
  return static_cast<uint32_t>(std::min<uint64_t>(booths.Size(), UINT32_MAX));
}

BoothRecord ReadBoothLocked(host::DosFile& booths, uint32_t record) {
  std::array<uint8_t, BoothRecord::kSize> bytes;
  booths.Seek(record);
  booths.Read(bytes.data());
  return BoothRecord::Decode(bytes);
}

BoothRecord ReadBooth(host::DosFile& booths, uint32_t record) {
  auto lock = LockBoothRecord(booths, record, false);
  return ReadBoothLocked(booths, record);
}

BoothScan::BoothScan(host::DosFile& booths)
    : booths_(booths), block_(kBlockBooths * BoothRecord::kSize) {}

bool BoothScan::Read(uint32_t record, BoothRecord& booth) {
  if (record < first_ || record - first_ >= count_) {
    auto lock = booths_.LockRecords(record, kBlockBooths, false);
    const uint32_t count = BoothCount(booths_);
    first_ = record;
    count_ = record < count ? std::min<uint32_t>(kBlockBooths, count - record) : 0;
    if (count_ == 0) return false;
    booths_.Seek(record);
    booths_.Read(block_.data(), count_);
  }
  const size_t offset = size_t{record - first_} * BoothRecord::kSize;
  booth = BoothRecord::Decode(
      std::span<const uint8_t, BoothRecord::kSize>(block_.data() + offset, BoothRecord::kSize));
  return true;
}

bool TryReadBooth(host::DosFile& booths, uint32_t record, BoothRecord& booth) {
  auto lock = LockBoothRecord(booths, record, false);
  if (record >= BoothCount(booths)) return false;
  booth = ReadBoothLocked(booths, record);
  return true;
}

void WriteBoothLocked(host::DosFile& booths, uint32_t record, const BoothRecord& booth) {
  std::array<uint8_t, BoothRecord::kSize> bytes;
  booth.Encode(bytes);
  booths.Seek(record);
  booths.Write(bytes.data());
}

void WriteBooth(host::DosFile& booths, uint32_t record, const BoothRecord& booth) {
  auto lock = LockBoothRecord(booths, record);
  WriteBoothLocked(booths, record, booth);
}

uint32_t AppendBoothLocked(host::DosFile& booths, const BoothRecord& booth) {
  uint32_t record = BoothCount(booths);
  WriteBoothLocked(booths, record, booth);
  return record;
}

uint32_t AppendBooth(host::DosFile& booths, const BoothRecord& booth) {
  auto lock = LockBoothFile(booths);
  // Appended beside a cut-off deletion, the booth would be cut off with it.
  FinishInterruptedDeletionLocked(booths);
  return AppendBoothLocked(booths, booth);
}

// --- Answers ---------------------------------------------------------------

std::string ReadAnswer(host::DosFile& answers, int32_t position) {
  if (position < 0) return {};
  std::array<uint8_t, 256> bytes;
  size_t got = answers.ReadSomeAt(static_cast<uint64_t>(position), bytes.data(), bytes.size());
  return DecodeAnswer(std::span<const uint8_t>(bytes.data(), got));
}

int32_t AppendAnswerLocked(host::DosFile& answers, std::string_view text) {
  const std::string encoded = EncodeAnswer(text);
  const uint64_t position = answers.ByteSize();
  if (position + encoded.size() > static_cast<uint64_t>(INT32_MAX))
    host::RunTimeError(host::kDosDiskWriteError, answers.Name());
  answers.WriteAt(position, encoded.data(), encoded.size());
  return static_cast<int32_t>(position);
}

int32_t AppendAnswer(host::DosFile& answers, std::string_view text) {
  auto lock = LockAnswerFile(answers);
  return AppendAnswerLocked(answers, text);
}

bool ReopenIfReplaced(host::DosFile& answers) {
  // A handle never opened has no name to reopen by.
  if (!answers.IsOpen() || host::StillNamed(answers)) return false;
  const std::string name = answers.Name();
  const size_t recordSize = answers.RecordSize();
  answers.Close();
  OpenOrCreate(answers, name, recordSize);
  return true;
}

BoothWithAnswers ReadBoothAndAnswers(DataFiles& files, uint32_t record) {
  auto lock = LockBoothRecord(files.Booths, record, false);
  BoothWithAnswers result{ReadBoothLocked(files.Booths, record), {}};
  ReopenIfReplaced(files.Answers);
  const int count = AnswerCount(result.Booth);
  result.Answers.reserve(static_cast<size_t>(count));
  for (int j = 0; j < count; ++j)
    result.Answers.push_back(
        ReadAnswer(files.Answers, result.Booth.AnswerPos[static_cast<size_t>(j)]));
  return result;
}

uint32_t AddBooth(DataFiles& files, BoothRecord& booth, std::span<const std::string> answers) {
  auto boothLock = LockBoothFile(files.Booths);
  FinishInterruptedDeletionLocked(files.Booths);
  ReopenIfReplaced(files.Answers);
  const size_t count = std::min<size_t>(answers.size(), kAnswerSlots);
  auto answerLock = LockAnswerFile(files.Answers);
  // A booth that cannot be written (a full disk) takes its answers with it:
  // the answer file is cut back to where it was, under its lock still.
  const uint64_t answersBefore = files.Answers.ByteSize();
  host::DosFile& answerFile = files.Answers;
  const int undo = host::PushExitHandler([&answerFile, answersBefore] {
    answerFile.Seek(answersBefore);
    answerFile.Truncate();
  });
  for (size_t j = 0; j < count; ++j)
    booth.AnswerPos[j] = AppendAnswerLocked(files.Answers, answers[j]);
  if (count < kAnswerSlots) booth.AnswerPos[count] = -1;
  const uint32_t record = AppendBoothLocked(files.Booths, booth);
  host::RemoveExitHandler(undo);
  return record;
}

}  // namespace data
