#pragma once
// Waits until a process is blocked asking for a record lock, so a test can
// tell "the other side waits for my lock" from "it has not got there yet".
// The kernel lists blocked lock requests in /proc/locks ("->"), by the pid
// of the process asking (a thread counts as its process).
//
//   auto held = file.LockWhole();
//   pid_t other = ... start the side that must wait ...;
//   ASSERT_TRUE(harness::WaitForLockWaiter(other));

#include <gtest/gtest.h>
#include <sys/types.h>

namespace harness {

::testing::AssertionResult WaitForLockWaiter(pid_t pid, double timeout = 10.0);

}  // namespace harness
