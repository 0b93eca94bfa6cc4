#include "tests/harness/lock_waiter.h"

#include <time.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

namespace harness {

namespace {

// A blocked request in /proc/locks: "1: -> POSIX  ADVISORY  WRITE 123 08:01:4711 0 EOF".
bool IsWaiter(const std::string& line, pid_t pid) {
  std::istringstream in(line);
  std::string id, arrow, kind, advisory, type;
  long owner = 0;
  if (!(in >> id >> arrow) || arrow != "->") return false;
  return static_cast<bool>(in >> kind >> advisory >> type >> owner) && owner == pid;
}

bool IsWaiting(pid_t pid) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);)
    if (IsWaiter(line, pid)) return true;
  return false;
}

}  // namespace

::testing::AssertionResult WaitForLockWaiter(pid_t pid, double timeout) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  // Nothing announces a blocked lock request: look again every few
  // milliseconds until it shows or the time is up.
  while (!IsWaiting(pid)) {
    if (std::chrono::steady_clock::now() >= deadline)
      return ::testing::AssertionFailure()
             << "process " << pid << " did not wait for a lock within " << timeout << " s";
    const struct timespec pause { 0, 2 * 1000 * 1000 };
    ::nanosleep(&pause, nullptr);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace harness
