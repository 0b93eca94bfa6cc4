#pragma once
// DOS-style files: typed files of fixed-size records and text files.
//
// Names are DOS names (PLARK.DAT); an existing file is found whatever the
// case of its name on disk, a new one is created as spelled. Every failure
// that DOS would report as a run-time I/O error ends the program through
// host::RunTimeError with the DOS error number (host/dos_error.h), unless
// the Try* form is used.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/dos_error.h"

namespace host {

// The DOS error number for an errno value.
DosError DosErrorFromErrno(int err);

// The on-disk path for a DOS name: an existing entry matched without regard
// to case (directory parts included), else the name as spelled. "/" and "\"
// both separate directories.
std::string ResolvePath(std::string_view dosName);

bool FileExists(std::string_view dosName);
// 0 on success, else the DOS error number.
int EraseFile(std::string_view dosName);
// Replaces `to` atomically and syncs the directory, so the new name holds
// after a crash.
int RenameFile(std::string_view from, std::string_view to);
// Makes the entries of the directory holding `path` durable (fsync).
int SyncDirectory(std::string_view path);

class DosFile {
 public:
  enum class Mode {
    Reset,     // open existing, read/write (read-only if writing is refused)
    ReadOnly,  // open existing, read only
    Rewrite,   // create or truncate, read/write
  };

  DosFile() = default;
  ~DosFile();
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;

  // 0 on success, else the DOS error number; the file stays closed then.
  int TryOpen(std::string_view dosName, Mode mode, size_t recordSize);
  // As TryOpen, but a failure is a run-time I/O error.
  void Open(std::string_view dosName, Mode mode, size_t recordSize);
  bool IsOpen() const { return fd_ >= 0; }
  // False when Reset had to fall back to reading only, or for ReadOnly.
  bool IsWritable() const { return fd_ >= 0 && writable_; }
  void Close();

  size_t RecordSize() const { return recordSize_; }
  const std::string& Name() const { return name_; }
  int Fd() const { return fd_; }

  // Positions and sizes in records.
  void Seek(uint64_t record);
  uint64_t Position() const { return position_; }
  uint64_t Size() const;  // whole records in the file
  uint64_t ByteSize() const;
  // Reads `count` whole records; fewer available is error 100.
  void Read(void* buffer, size_t count = 1);
  // Reads up to `count` records, returns how many whole ones came (no error).
  // The bytes of a trailing part record land in the buffer too, as DOS
  // leaves them; the position moves past the whole records only.
  size_t ReadSome(void* buffer, size_t count = 1);
  // Writes `count` records at the position; a short write is error 101, and
  // leaves the file as it was before (its old bytes back, its old size).
  void Write(const void* buffer, size_t count = 1);
  // Cuts the file at the current position.
  void Truncate();
  // Byte-level access for files of 1-byte records read in pieces. These
  // leave Position() alone.
  void ReadAt(uint64_t byteOffset, void* buffer, size_t bytes);  // error 100 when short
  size_t ReadSomeAt(uint64_t byteOffset, void* buffer, size_t bytes);
  void WriteAt(uint64_t byteOffset, const void* buffer, size_t bytes);  // as Write
  // As WriteAt, but a failure returns its DOS error number (0 on success).
  int TryWriteAt(uint64_t byteOffset, const void* buffer, size_t bytes);
  // Makes everything written so far durable before a rename (fsync).
  void Sync();

  // An advisory fcntl lock on a byte range (length 0: to the end of the
  // file and beyond), held until the guard goes. Blocks until granted.
  // These are POSIX process locks: they keep other processes (nodes) out,
  // not other handles of the same process, and closing ANY descriptor of
  // the file in this process drops them all. Release a lock before closing
  // its file. Nor do they nest: a lock on a range this process already holds
  // replaces it there (an exclusive range asked shared becomes shared), and
  // releasing the inner guard unlocks that range under the outer one too.
  // Take one lock per step, not a record lock inside a whole-file lock.
  // An exclusive lock asked on a read-only handle is taken shared.
  class Lock {
   public:
    Lock() = default;
    // `fileName` only names the file in a run-time error report.
    Lock(int fd, uint64_t start, uint64_t length, bool exclusive, std::string_view fileName = {});
    ~Lock();
    Lock(Lock&& other) noexcept;
    Lock& operator=(Lock&& other) noexcept;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void Release();
    bool Held() const { return fd_ >= 0; }

   private:
    friend class DosFile;
    int fd_ = -1;
    uint64_t start_ = 0, length_ = 0;
  };
  Lock LockBytes(uint64_t start, uint64_t length, bool exclusive = true) const;
  // count 0: from `first` to the end of the file and beyond.
  Lock LockRecords(uint64_t first, uint64_t count, bool exclusive = true) const;
  Lock LockWhole(bool exclusive = true) const { return LockBytes(0, 0, exclusive); }
  // An exclusive lock on the whole file if no other process holds any part
  // of it now; else a lock that is not Held(). Never waits.
  Lock TryLockWhole() const;

 private:
  // `systemError`: the errno behind it, 0 when there is none.
  [[noreturn]] void Fail(int dosError, int systemError = 0) const;
  void CheckOpen() const;
  int fd_ = -1;
  size_t recordSize_ = 1;
  uint64_t position_ = 0;
  bool writable_ = false;
  std::string name_;
};

// A text file read line by line (CR LF, LF or CR end a line; a final line
// without an end counts; ^Z ends the file as on DOS). A line longer than 255
// characters is cut to 255, the rest of it skipped, as a DOS string holds.
class TextReader {
 public:
  static constexpr size_t kMaxLine = 255;
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  // 0 on success, else the DOS error number.
  int TryOpen(std::string_view dosName);
  bool ReadLine(std::string& line);  // false at the end; a read error is error 100
  bool IsOpen() const { return fd_ >= 0; }
  void Close();
  ~TextReader() { Close(); }

 private:
  bool Fill();  // false at the end of the file
  std::string name_;
  int fd_ = -1;
  std::string buffer_;
  size_t pos_ = 0;
  bool eof_ = false;
};

}  // namespace host
