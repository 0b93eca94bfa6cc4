/*
 * Creates a shared file without disturbing an existing one, and tells whether an open handle still
 * matches its name.
 */
#include "host/shared_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace host {

int CreateIfMissing(std::string_view dosName) {
  const std::string path = ResolvePath(dosName);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return DosErrorFromErrno(errno);
  ::close(fd);
  return 0;
}

bool StillNamed(const DosFile& file) {
  if (!file.IsOpen()) return false;
  struct stat open {};
  struct stat named {};
  if (::fstat(file.Fd(), &open) != 0) return false;
  if (::stat(ResolvePath(file.Name()).c_str(), &named) != 0) return false;
  // Inode numbers repeat across file systems, so the device must match as well.
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace host
