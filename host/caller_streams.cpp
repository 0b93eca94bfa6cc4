/*
 * Keeps one record for the whole process, of whether the call is remote and which extra
 * descriptors carry it, and compares descriptors against it. Descriptors may be added before or
 * after the call is marked remote.
 */
#include "host/caller_streams.h"

#include <sys/stat.h>

#include <vector>

namespace host {
namespace {

struct CallerStreams {
  bool remote = false;
  std::vector<int> lineFds;
};

CallerStreams& State() {
  static CallerStreams state;
  return state;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  // Catches duplicated descriptors, such as stderr sent to the same file as stdout.
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  // Two openings of one terminal (/dev/tty and /dev/pts/N) differ in inode.
  return S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode) && a.st_rdev == b.st_rdev;
}

}  // namespace

void MarkRemoteCall() { State().remote = true; }

void AddCallersLineFd(int fd) {
  if (fd >= 0) State().lineFds.push_back(fd);
}

bool IsCallersStream(int fd) {
  const CallerStreams& state = State();
  if (!state.remote) return false;
  struct stat target {};
  if (fstat(fd, &target) != 0) return false;  // closed: nobody reads it
  std::vector<int> fds = {0, 1};
  fds.insert(fds.end(), state.lineFds.begin(), state.lineFds.end());
  for (int other : fds) {
    if (other == fd) return true;
    struct stat st {};
    // A listed descriptor that fails fstat is passed over, and the search goes on.
    if (fstat(other, &st) == 0 && SameFile(target, st)) return true;
  }
  return false;
}

}  // namespace host
