#pragma once
// The vote data files: opening, locks, booths and answers.
//
// Several nodes run the door at once in one directory, and the setup edits
// the booth and answer files beside them. Every read-change-write holds an
// fcntl lock for that short step and re-reads under it.
//
// Lock order, always: the user file, then the booth file (one record or the
// whole file), then the answer file. The door takes its locks through these
// functions; the setup's deletion and packing take the whole booth file and
// then the whole answer file for their whole run.
//
// The locks are POSIX process locks: one process's locks on a file merge, so
// releasing an inner lock punches a hole in an outer one. While holding a
// whole-file lock use only the *Locked forms, which take no lock, and never
// close a handle of that file.
//
// Record numbers are 0-based; booth number = record number + 1.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_records.h"
#include "host/dos_file.h"

namespace data {

inline constexpr std::string_view kBoothFileName = "PLARK.DAT";
inline constexpr std::string_view kAnswerFileName = "PLARK.ASW";
inline constexpr std::string_view kUserFileName = "PLARK.USR";

// Opens the named file for reading and writing with the record size, creating
// it empty when it does not exist. Any other failure is a run-time I/O error.
void OpenOrCreate(host::DosFile& file, std::string_view name, size_t recordSize);

// The door's three data files, open for the whole visit.
struct DataFiles {
  host::DosFile Booths;   // PLARK.DAT, 2560-byte records
  host::DosFile Answers;  // PLARK.ASW, 1-byte records
  host::DosFile Users;    // PLARK.USR, 512-byte records
};

// OpenOrCreate of PLARK.DAT, PLARK.ASW and PLARK.USR, in this order; then a
// packing that was cut off is undone (FinishInterruptedPack), and a booth
// deletion (FinishInterruptedDeletion) and a cleanup (FinishInterruptedCleanup)
// that were cut off are finished.
void OpenDataFiles(DataFiles& files);

// --- Locks -----------------------------------------------------------------

host::DosFile::Lock LockUserFile(const host::DosFile& users);
host::DosFile::Lock LockBoothFile(const host::DosFile& booths, bool exclusive = true);
host::DosFile::Lock LockBoothRecord(const host::DosFile& booths, uint32_t record,
                                    bool exclusive = true);
host::DosFile::Lock LockAnswerFile(const host::DosFile& answers, bool exclusive = true);

// --- Booths ----------------------------------------------------------------

// Whole booth records in the file; a cut-off record at the end is no booth.
uint32_t BoothCount(const host::DosFile& booths);

// Reads record `record` under a shared lock on it; past the end is error 100.
BoothRecord ReadBooth(host::DosFile& booths, uint32_t record);
BoothRecord ReadBoothLocked(host::DosFile& booths, uint32_t record);
// As ReadBooth, but false (and `booth` untouched) when the record lies past
// the end: the setup may delete booths while a caller picks one.
bool TryReadBooth(host::DosFile& booths, uint32_t record, BoothRecord& booth);

// Reads booths in record order through a fixed block of booths. A block is
// read under one shared lock on its records, so every booth in it is whole,
// as ReadBooth gives it, and it is as fresh as the moment the scan reached
// the block's first booth. After a wait (the caller at a prompt), Forget the
// block, so what other nodes wrote meanwhile is read.
class BoothScan {
 public:
  static constexpr size_t kBlockBooths = 50;  // 128,000 bytes

  explicit BoothScan(host::DosFile& booths);
  // Booth `record`; false when the file now ends before it (the setup may
  // delete booths during a scan).
  bool Read(uint32_t record, BoothRecord& booth);
  void Forget() { count_ = 0; }

 private:
  host::DosFile& booths_;
  std::vector<uint8_t> block_;
  uint32_t first_ = 0;
  uint32_t count_ = 0;
};

// Writes the whole record at `record` under an exclusive lock on it.
void WriteBooth(host::DosFile& booths, uint32_t record, const BoothRecord& booth);
void WriteBoothLocked(host::DosFile& booths, uint32_t record, const BoothRecord& booth);

// Appends the record at the current record count, under the whole-file lock
// (two nodes appending at once get two records); returns its record number.
uint32_t AppendBooth(host::DosFile& booths, const BoothRecord& booth);
uint32_t AppendBoothLocked(host::DosFile& booths, const BoothRecord& booth);

// Removes a booth under the whole-file lock; later booths' numbers drop by
// one. The booth's answers stay in the answer file until it is packed.
// Journalled and finished by the next program when killed (data_delete.h);
// termination signals wait until it is done.
void DeleteBooth(host::DosFile& booths, uint32_t record);

// --- Answers ---------------------------------------------------------------

// The answer at a byte position: up to 256 bytes are read (fewer where the
// file ends, which is no error), the first is the length. A position at or
// past the end, or negative, gives the empty text. Takes no lock: answers are
// only appended, and packing holds the booth file.
std::string ReadAnswer(host::DosFile& answers, int32_t position);

// Appends the length byte and the text (cut to 255) at the end of the file
// and returns the position, under the whole-file lock. A file that has grown
// past what AnswerPos can hold is error 101.
int32_t AppendAnswer(host::DosFile& answers, std::string_view text);
int32_t AppendAnswerLocked(host::DosFile& answers, std::string_view text);

// Packing renames a fresh answer file over the old one; a node that still
// has the old one open reopens the name. Call with a booth-file lock held and
// no lock on `answers`. True when it reopened.
bool ReopenIfReplaced(host::DosFile& answers);

// A booth and the texts of its answers, read together under a shared lock on
// the booth record, so packing cannot move the answers in between.
struct BoothWithAnswers {
  BoothRecord Booth;
  std::vector<std::string> Answers;  // answer j is Answers[j - 1]
};
BoothWithAnswers ReadBoothAndAnswers(DataFiles& files, uint32_t record);

// A new booth: appends the answers, points AnswerPos entries 1..n at them,
// ends the list with -1 when n < 64, then appends the booth; all under the
// whole booth-file lock, so the booth always points at answers that exist.
// Answers beyond 64 are ignored. Returns the booth's record number.
uint32_t AddBooth(DataFiles& files, BoothRecord& booth, std::span<const std::string> answers);

}  // namespace data
