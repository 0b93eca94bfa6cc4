#include "tests/harness/test_clock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace harness {

TestClock::TestClock(std::string path) : path_(std::move(path)) { Set(0); }

void TestClock::Set(double offsetSeconds) {
  if (offsetSeconds < offset_ || offsetSeconds < 0)
    throw std::invalid_argument("the test clock never goes back");
  char text[32];
  int n = std::snprintf(text, sizeof text, "%016.6f\n", offsetSeconds);
  int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("clock file " + path_ + ": " + std::strerror(errno));
  // Same length every time, so no truncation is needed: a reader between
  // two writes sees the old value or the new one.
  ssize_t w = ::pwrite(fd, text, static_cast<size_t>(n), 0);
  int err = errno;
  ::close(fd);
  if (w != n) throw std::runtime_error("clock file " + path_ + ": " + std::strerror(err));
  offset_ = offsetSeconds;
}

}  // namespace harness
