/*
 * Compares the file behind an open descriptor with the one its name reaches now.
 */
#include "host/file_identity.h"

#include <sys/stat.h>

namespace host {

bool StillNamed(const DosFile& file) {
  if (!file.IsOpen()) return false;
  struct stat open {};
  struct stat named {};
  if (::fstat(file.Fd(), &open) != 0) return false;
  if (::stat(ResolvePath(file.Name()).c_str(), &named) != 0) return false;
  // Inode numbers can repeat across devices, so both must match.
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace host
