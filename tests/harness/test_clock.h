#pragma once
// The clock file a program under test runs on (DORVIK_CLOCK_FILE): it holds
// the seconds added to the program's monotonic clock.
//
// The file is rewritten in place: same inode, one write of a fixed-width
// zero-padded decimal ("000000090.500000\n"), so a reader never sees it
// short or empty, and a watch on the file (IN_MODIFY, IN_CLOSE_WRITE) or on
// its directory sees every change.

#include <string>

namespace harness {

class TestClock {
 public:
  // Creates `path` holding 0.
  explicit TestClock(std::string path);
  const std::string& Path() const { return path_; }
  double Offset() const { return offset_; }
  void Advance(double seconds) { Set(offset_ + seconds); }
  void Set(double offsetSeconds);

 private:
  std::string path_;
  double offset_ = 0;
};

}  // namespace harness
