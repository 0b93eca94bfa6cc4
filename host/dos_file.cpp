/*
 * Turns DOS file names into paths on a case-sensitive file system and does record, byte and line
 * I/O, range locks, erasing and renaming on POSIX descriptors. An open goes through ResolvePath
 * and then OpenChecked; after that DosFile keeps its position in records and hands byte offsets to
 * PreadFull and PwriteWhole, so the descriptor's own offset plays no part. TextReader reads
 * sequentially through a buffer instead. Failures travel as errno values and become DOS numbers,
 * which are returned or passed to RunTimeError. Lock guards keep a bare descriptor number, so they
 * must be released before their file is closed.
 */
#include "host/dos_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "host/dos_error.h"
#include "host/exit.h"
#include "host/queued_output.h"

namespace host {
namespace {

// Folds ASCII letters only, whatever the locale; bytes from 128 up must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// An empty `dir` stands for the current directory and must stay empty: a slash put in front would
// make the name absolute.
std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// The entry of `dir` that matches `name` without regard to case; of several,
// the first in byte order, so every node picks the same one.
bool FindIgnoringCase(const std::string& dir, std::string_view name, std::string& found) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  // A directory that cannot be read counts as having no match, so ResolvePath goes on with the
  // name as spelled.
  if (d == nullptr) return false;
  bool any = false;
  while (dirent* entry = ::readdir(d)) {
    std::string_view entryName(entry->d_name);
    if (!SameIgnoringCase(entryName, name)) continue;
    // Given plark.dat and Plark.dat, the second wins, since 'P' (0x50) sorts before 'p' (0x70).
    // The name is copied because the next readdir may overwrite the entry.
    if (!any || entryName < found) found = std::string(entryName);
    any = true;
  }
  ::closedir(d);
  return any;
}

// Reads until `length` bytes or the end of the file; -1 on an error.
ssize_t PreadFull(int fd, void* buffer, size_t length, uint64_t offset) {
  // pread takes a signed offset and returns a signed count, so larger values are refused before
  // the casts.
  if (offset > static_cast<uint64_t>(LLONG_MAX) || length > static_cast<size_t>(SSIZE_MAX)) {
    errno = EINVAL;
    return -1;
  }
  auto* p = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd, p + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // The end of the file is no error here: the caller gets a short count and decides what it
    // means.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Writes all `length` bytes; false on an error (a write of nothing counts).
bool PwriteFull(int fd, const void* buffer, size_t length, uint64_t offset) {
  if (offset > static_cast<uint64_t>(LLONG_MAX)) {
    errno = EFBIG;
    return false;
  }
  const auto* p = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < length) {
    ssize_t n = ::pwrite(fd, p + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = 0;  // no reason given: the report says only that the write failed
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Writes all bytes or leaves the file as it was: a write that fails part-way
// (a full disk, a file-size limit) gets the bytes it overwrote back and the
// file cut to its old size. False then, `err` the errno of the failure (0
// when the system gave none).
bool PwriteWhole(int fd, const void* buffer, size_t length, uint64_t offset, int& err) {
  err = 0;
  // The two single checks must come first: with both values below 2^63 the sum in the last one
  // cannot wrap around.
  if (offset > static_cast<uint64_t>(LLONG_MAX) || length > static_cast<size_t>(SSIZE_MAX) ||
      offset + length > static_cast<uint64_t>(LLONG_MAX)) {
    err = EFBIG;
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    err = errno;
    return false;
  }
  const auto oldSize = static_cast<uint64_t>(st.st_size);
  // Only the part that lies inside the old file needs its old bytes kept.
  std::vector<char> old;
  if (offset < oldSize) {
    // With an old size of 100, a write of 20 bytes at 90 saves 10 bytes; if it fails, those 10 go
    // back and the file is cut to 100.
    old.resize(static_cast<size_t>(std::min<uint64_t>(length, oldSize - offset)));
    ssize_t n = PreadFull(fd, old.data(), old.size(), offset);
    if (n < 0) {
      err = errno;
      return false;
    }
    // Another process may have shortened the file since the fstat, so only the bytes really read
    // are kept for putting back.
    old.resize(static_cast<size_t>(n));
  }
  if (PwriteFull(fd, buffer, length, offset)) return true;
  // Taken before the clean-up below, whose own system calls can change errno.
  err = errno;
  // Overwriting bytes that exist takes no new space.
  if (!old.empty()) PwriteFull(fd, old.data(), old.size(), offset);
  if (offset + length > oldSize) {
    while (::ftruncate(fd, static_cast<off_t>(oldSize)) != 0 && errno == EINTR) {
    }
  }
  return false;
}

// The directory that holds `path`, for syncing a rename in it.
std::string DirectoryOf(const std::string& path) {
  // "data/x" gives "data", "x" gives "." and "/x" gives "/".
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// DOS tells a missing directory (3) from a missing file (2); Linux says
// ENOENT for both.
int ErrorForOpen(const std::string& path, int err) {
  if (err == ENOENT) {
    size_t slash = path.find_last_of('/');
    // A name without a slash, or directly under the root, has a directory that exists, so it stays
    // error 2. For "data/x.dat" the answer is 3 when data is missing or is no directory.
    if (slash != std::string::npos && slash > 0) {
      struct stat st {};
      if (::stat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return kDosPathNotFound;
    }
  }
  return DosErrorFromErrno(err);
}

// Opens without blocking on a FIFO, then refuses what is not a plain file
// (`regularOnly`) or is a directory, and makes the descriptor blocking.
int OpenChecked(const std::string& path, int flags, bool regularOnly, int& fd) {
  // Without O_NONBLOCK, opening a FIFO that nobody has at the other end would hang here, before
  // its type can be checked. O_NOCTTY keeps a terminal from becoming the controlling one.
  fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) return ErrorForOpen(path, errno);
  struct stat st {};
  // The check is made on the open descriptor, not the path, so it holds for the very file that
  // will be used. A directory opens without error for reading, hence the explicit test.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
    return kDosAccessDenied;
  }
  // The non-blocking flag was needed for the open alone; TextReader may hold a FIFO or a device,
  // where reads have to wait for data.
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return 0;
}

}  // namespace

namespace {

DosError DosNumberFor(int err) {
  switch (err) {
    case 0: return kDosOk;
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return kDosAccessDenied;
    case EBADF: return kDosInvalidHandle;
    case ENOMEM: return kDosNotEnoughMemory;
    case EXDEV: return kDosNotSameDevice;
    case EDEADLK: return kDosLockViolation;
    case ENOLCK: return kDosSharingBufferExceeded;
    case EEXIST: return kDosFileExists;
    // A full disk, a used-up quota and a file-size limit all come out as write error 101.
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDosDiskWriteError;
    case EIO: return kDosHardwareFailure;
    default: return kDosInvalidFunction;
  }
}

}  // namespace

DosError DosErrorFromErrno(int err) {
  DosError dosError = DosNumberFor(err);
  NoteSystemError(dosError, err);
  return dosError;
}

// Walks the name part by part, correcting the case of each. With data/plark.dat on disk,
// DATA\PLARK.DAT first finds "data" for DATA, then looks for PLARK.DAT inside "data" and ends as
// "data/plark.dat".
std::string ResolvePath(std::string_view dosName) {
  std::string name(dosName);
  std::replace(name.begin(), name.end(), '\\', '/');
  // Also guards the front() and back() calls below, which need at least one character.
  if (name.empty()) return name;

  std::vector<std::string_view> parts;
  std::string_view rest(name);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    // Doubled and leading slashes give empty parts, which are dropped. The views point into
    // `name`, so it must not change while `parts` is in use.
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }

  std::string path = name.front() == '/' ? "/" : "";
  bool searching = true;  // once a part is missing, nothing below it exists
  for (std::string_view part : parts) {
    std::string exact = Join(path, part);
    struct stat st {};
    // The exact spelling is tried first, so it wins over entries that differ in case and saves a
    // directory scan. lstat makes a dangling symbolic link count as existing.
    if (!searching || part == "." || part == ".." || ::lstat(exact.c_str(), &st) == 0) {
      path = exact;
      continue;
    }
    std::string found;
    if (FindIgnoringCase(path, part, found)) {
      path = Join(path, found);
    } else {
      path = exact;
      searching = false;
    }
  }
  // A trailing slash is kept because the system then insists on a directory; dropping it would let
  // "file/" open a plain file.
  if (name.back() == '/' && !path.empty() && path.back() != '/') path += '/';
  return path;
}

// Follows symbolic links, so a dangling one does not exist here. Anything but a directory counts,
// even a FIFO that DosFile would refuse to open.
bool FileExists(std::string_view dosName) {
  struct stat st {};
  return ::stat(ResolvePath(dosName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int EraseFile(std::string_view dosName) {
  if (::unlink(ResolvePath(dosName).c_str()) != 0) return DosErrorFromErrno(errno);
  return 0;
}

int RenameFile(std::string_view from, std::string_view to) {
  // Resolving the target too makes an existing file in another case the one replaced, instead of
  // leaving two names that differ only in case.
  const std::string target = ResolvePath(to);
  if (::rename(ResolvePath(from).c_str(), target.c_str()) != 0) return DosErrorFromErrno(errno);
  // An error from here comes after the rename has taken place, so the old name is already gone.
  return SyncDirectory(target);
}

// Expects an on-disk path with "/" separators, as RenameFile passes it; no DOS name lookup is
// done.
int SyncDirectory(std::string_view path) {
  const std::string dir = DirectoryOf(std::string(path));
  int fd;
  do {
    fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorFromErrno(errno);
  // A file system that cannot sync a directory (EINVAL) keeps its entries anyway.
  int err = 0;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    err = kDosDiskWriteError;
    NoteSystemError(err, errno);
  }
  ::close(fd);
  return err;
}

// ---------------------------------------------------------------------------

DosFile::~DosFile() { Close(); }

DosFile::DosFile(DosFile&& other) noexcept
    : fd_(other.fd_),
      recordSize_(other.recordSize_),
      position_(other.position_),
      writable_(other.writable_),
      name_(std::move(other.name_)) {
  // Marks the source as closed, so its destructor does not close the descriptor now owned here.
  other.fd_ = -1;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    // Closes the file held so far, which would otherwise leak. The self-check above keeps a
    // self-assignment from closing its own file.
    Close();
    fd_ = other.fd_;
    recordSize_ = other.recordSize_;
    position_ = other.position_;
    writable_ = other.writable_;
    name_ = std::move(other.name_);
    other.fd_ = -1;
  }
  return *this;
}

// Whatever was open is closed first, even if the new open then fails. The name is stored before
// the attempt, so later error reports carry it.
int DosFile::TryOpen(std::string_view dosName, Mode mode, size_t recordSize) {
  Close();
  name_ = std::string(dosName);
  // Size() and the overflow checks divide by the record size, so it must never be 0.
  recordSize_ = recordSize == 0 ? 1 : recordSize;
  position_ = 0;
  std::string path = ResolvePath(dosName);
  int fd = -1;
  int err = 0;
  switch (mode) {
    case Mode::Reset:
      err = OpenChecked(path, O_RDWR, true, fd);
      writable_ = true;
      // Only a refusal leads to the second, read-only try; a missing file is reported at once. If
      // that try fails too, the refusal from the first one is returned.
      if (err == kDosAccessDenied) {
        int readErr = OpenChecked(path, O_RDONLY, true, fd);
        if (readErr == 0) {
          err = 0;
          writable_ = false;
        }
      }
      break;
    case Mode::ReadOnly:
      err = OpenChecked(path, O_RDONLY, true, fd);
      writable_ = false;
      break;
    case Mode::Rewrite:
      err = OpenChecked(path, O_RDWR | O_CREAT | O_TRUNC, true, fd);
      writable_ = true;
      break;
  }
  if (err != 0) return err;
  fd_ = fd;
  return 0;
}

void DosFile::Open(std::string_view dosName, Mode mode, size_t recordSize) {
  int err = TryOpen(dosName, mode, recordSize);
  if (err != 0) RunTimeError(err, dosName);
}

// May be called repeatedly. Record size and name stay, so a later call on the closed file can
// still name it in its error report.
void DosFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  position_ = 0;
}

// Never returns, which is why the checks in the other methods go straight on after calling it.
void DosFile::Fail(int dosError, int systemError) const {
  RunTimeError(dosError, name_, systemError);
}

void DosFile::CheckOpen() const {
  if (fd_ < 0) Fail(kDosFileNotOpen);
}

// Does no I/O and checks no upper bound: a position past the end is accepted, and the read, write
// or truncate that uses it does the range checks.
void DosFile::Seek(uint64_t record) {
  CheckOpen();
  position_ = record;
}

uint64_t DosFile::ByteSize() const {
  CheckOpen();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) Fail(DosErrorFromErrno(errno), errno);
  return static_cast<uint64_t>(st.st_size);
}

// A trailing part record is not counted: 1050 bytes in records of 100 give 10.
uint64_t DosFile::Size() const { return ByteSize() / recordSize_; }

void DosFile::Read(void* buffer, size_t count) {
  CheckOpen();
  // Dividing first shows whether either product below would overflow size_t or uint64_t without
  // computing it.
  if (count > SIZE_MAX / recordSize_ || position_ > UINT64_MAX / recordSize_)
    Fail(kDosDiskReadError);
  size_t bytes = count * recordSize_;
  ssize_t n = PreadFull(fd_, buffer, bytes, position_ * recordSize_);
  if (n < 0) Fail(kDosDiskReadError, errno);
  if (static_cast<size_t>(n) < bytes) Fail(kDosDiskReadError);
  position_ += count;
}

// With 250 bytes left in records of 100, asking for 5 puts 250 bytes in the buffer, returns 2 and
// moves the position by 2. A read error also returns 0, so the caller cannot tell it from the end
// of the file.
size_t DosFile::ReadSome(void* buffer, size_t count) {
  CheckOpen();
  if (count > SIZE_MAX / recordSize_ || position_ > UINT64_MAX / recordSize_) return 0;
  ssize_t n = PreadFull(fd_, buffer, count * recordSize_, position_ * recordSize_);
  if (n <= 0) return 0;
  size_t whole = static_cast<size_t>(n) / recordSize_;
  position_ += whole;
  return whole;
}

void DosFile::Write(const void* buffer, size_t count) {
  CheckOpen();
  if (!writable_) Fail(kDosAccessDenied);
  if (count > SIZE_MAX / recordSize_ || position_ > UINT64_MAX / recordSize_)
    Fail(kDosDiskWriteError);
  int err = 0;
  if (!PwriteWhole(fd_, buffer, count * recordSize_, position_ * recordSize_, err))
    Fail(kDosDiskWriteError, err);
  // Reached only after the whole write succeeded, so the position never stands inside a partly
  // written block.
  position_ += count;
}

// Position 3 in records of 100 sets the size to 300 bytes. If the file is shorter, ftruncate
// lengthens it with zero bytes; the position stays put.
void DosFile::Truncate() {
  CheckOpen();
  if (!writable_) Fail(kDosAccessDenied);
  if (position_ > static_cast<uint64_t>(LLONG_MAX) / recordSize_) Fail(kDosDiskWriteError);
  int rc;
  do {
    rc = ::ftruncate(fd_, static_cast<off_t>(position_ * recordSize_));
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) Fail(kDosDiskWriteError, errno);
}

void DosFile::ReadAt(uint64_t byteOffset, void* buffer, size_t bytes) {
  CheckOpen();
  ssize_t n = PreadFull(fd_, buffer, bytes, byteOffset);
  if (n < 0) Fail(kDosDiskReadError, errno);
  if (static_cast<size_t>(n) < bytes) Fail(kDosDiskReadError);
}

// An error and the end of the file both give 0.
size_t DosFile::ReadSomeAt(uint64_t byteOffset, void* buffer, size_t bytes) {
  CheckOpen();
  ssize_t n = PreadFull(fd_, buffer, bytes, byteOffset);
  return n < 0 ? 0 : static_cast<size_t>(n);
}

void DosFile::WriteAt(uint64_t byteOffset, const void* buffer, size_t bytes) {
  CheckOpen();
  if (!writable_) Fail(kDosAccessDenied);
  int err = 0;
  if (!PwriteWhole(fd_, buffer, bytes, byteOffset, err)) Fail(kDosDiskWriteError, err);
}

// Only a refused or failed write is returned; calling it on a closed file still ends the program
// through CheckOpen.
int DosFile::TryWriteAt(uint64_t byteOffset, const void* buffer, size_t bytes) {
  CheckOpen();
  if (!writable_) return kDosAccessDenied;
  int err = 0;
  if (PwriteWhole(fd_, buffer, bytes, byteOffset, err)) return 0;
  NoteSystemError(kDosDiskWriteError, err);
  return kDosDiskWriteError;
}

void DosFile::Sync() {
  CheckOpen();
  // EINVAL means the descriptor does not support syncing, and EROFS a read-only file system;
  // neither is treated as a failed write.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail(kDosDiskWriteError, errno);
}

DosFile::Lock DosFile::LockBytes(uint64_t start, uint64_t length, bool exclusive) const {
  CheckOpen();
  return Lock(fd_, start, length, exclusive, name_);
}

DosFile::Lock DosFile::LockRecords(uint64_t first, uint64_t count, bool exclusive) const {
  CheckOpen();
  // Bounds both values so that each product fits a signed file offset. First 3 and count 2 in
  // records of 100 lock bytes 300 to 499, and count 0 stays 0, the open-ended length.
  uint64_t limit = static_cast<uint64_t>(LLONG_MAX) / recordSize_;
  if (first > limit || count > limit) Fail(kDosDiskReadError);
  return Lock(fd_, first * recordSize_, count * recordSize_, exclusive, name_);
}

// ---------------------------------------------------------------------------

namespace {

// Returns 0 or the errno value itself, so callers need not read errno afterwards. It also serves
// for unlocking, with F_UNLCK as the type.
int SetLock(int fd, short type, uint64_t start, uint64_t length, bool wait) {
  if (start > static_cast<uint64_t>(LLONG_MAX) || length > static_cast<uint64_t>(LLONG_MAX))
    return EINVAL;
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);
  // Only a lock that has to be waited for sends the caller's output first.
  if (::fcntl(fd, F_SETLK, &fl) == 0) return 0;
  // POSIX lets a system report a range held by another process as either EACCES or EAGAIN. Other
  // errors would not go away by waiting.
  if (!wait || (errno != EACCES && errno != EAGAIN && errno != EINTR)) return errno;
  FlushQueuedOutput();
  // A signal can interrupt the wait, which then starts again; a deadlock found by the system comes
  // back as EDEADLK and is reported as DOS error 33.
  while (::fcntl(fd, F_SETLKW, &fl) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

DosFile::Lock::Lock(int fd, uint64_t start, uint64_t length, bool exclusive,
                    std::string_view fileName) {
  if (fd < 0) RunTimeError(kDosFileNotOpen, fileName);
  int err = SetLock(fd, exclusive ? F_WRLCK : F_RDLCK, start, length, true);
  // A handle opened read-only cannot hold a write lock; it will not write.
  if (err == EBADF && exclusive) err = SetLock(fd, F_RDLCK, start, length, true);
  if (err != 0) RunTimeError(DosErrorFromErrno(err), fileName, err);
  // Set only once the lock is granted, since Held() and Release() go by this field alone.
  fd_ = fd;
  start_ = start;
  length_ = length;
}

// Every failure gives a guard that is not held. Unlike the Lock constructor this never falls back
// to a shared lock, so a handle opened read-only gets none.
DosFile::Lock DosFile::TryLockWhole() const {
  CheckOpen();
  Lock lock;
  if (SetLock(fd_, F_WRLCK, 0, 0, false) == 0) {
    lock.fd_ = fd_;
    lock.start_ = 0;
    lock.length_ = 0;
  }
  return lock;
}

DosFile::Lock::~Lock() { Release(); }

DosFile::Lock::Lock(Lock&& other) noexcept
    : fd_(other.fd_), start_(other.start_), length_(other.length_) {
  // The range now belongs to the new guard; the source must not unlock it when it is destroyed.
  other.fd_ = -1;
}

DosFile::Lock& DosFile::Lock::operator=(Lock&& other) noexcept {
  if (this != &other) {
    // The lock on the right was granted before this runs, so unlocking the old range would also
    // unlock any bytes the two share. Call Release() before taking a new lock on the same bytes.
    Release();
    fd_ = other.fd_;
    start_ = other.start_;
    length_ = other.length_;
    other.fd_ = -1;
  }
  return *this;
}

void DosFile::Lock::Release() {
  if (fd_ >= 0) SetLock(fd_, F_UNLCK, start_, length_, false);
  fd_ = -1;
}

// ---------------------------------------------------------------------------

int TextReader::TryOpen(std::string_view dosName) {
  Close();
  int fd = -1;
  // Not limited to plain files, so text can also come from a FIFO or a device.
  int err = OpenChecked(ResolvePath(dosName), O_RDONLY, false, fd);
  if (err != 0) return err;
  fd_ = fd;
  name_ = std::string(dosName);
  return 0;
}

void TextReader::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  pos_ = 0;
  // Must be reset, or the next file opened with this reader would seem to be at its end.
  eof_ = false;
}

bool TextReader::Fill() {
  if (eof_ || fd_ < 0) return false;
  // Drops what has been consumed, which shifts the rest to the front: an index into the buffer
  // taken before this call is no longer valid.
  buffer_.erase(0, pos_);
  pos_ = 0;
  char chunk[4096];
  ssize_t n;
  do {
    n = ::read(fd_, chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR);
  if (n < 0) RunTimeError(kDosDiskReadError, name_, errno);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  size_t got = static_cast<size_t>(n);
  // The ^Z and everything after it are thrown away, and eof_ stops further reads. "AB", ^Z, "CD"
  // leaves "AB" and returns true; a chunk starting with ^Z adds nothing and returns false.
  if (const void* ctrlZ = std::memchr(chunk, 0x1A, got)) {
    got = static_cast<size_t>(static_cast<const char*>(ctrlZ) - chunk);
    eof_ = true;
  }
  buffer_.append(chunk, got);
  return got > 0;
}

bool TextReader::ReadLine(std::string& line) {
  line.clear();
  if (fd_ < 0) return false;
  bool sawData = false;
  auto take = [&](size_t from, size_t to) {
    size_t room = kMaxLine - line.size();
    line.append(buffer_, from, std::min(room, to - from));
  };
  for (;;) {
    size_t end = buffer_.find_first_of("\r\n", pos_);
    if (end != std::string::npos) {
      take(pos_, end);
      bool cr = buffer_[end] == '\r';
      pos_ = end + 1;
      if (cr) {
        // The LF of a CR LF pair may be in the next chunk; without this look ahead it would show
        // up as an extra empty line. The result of Fill is ignored because the line is complete
        // even at the end of the file.
        if (pos_ >= buffer_.size()) Fill();
        if (pos_ < buffer_.size() && buffer_[pos_] == '\n') ++pos_;
      }
      return true;
    }
    // Tells a last line without an end, which is returned, from the true end of the file, where
    // there is nothing left to return.
    if (pos_ < buffer_.size()) sawData = true;
    take(pos_, buffer_.size());
    pos_ = buffer_.size();
    if (!Fill()) return sawData;
  }
}

}  // namespace host
