// Kit behaviour at the edges of its timers and steps.

#include <gtest/gtest.h>

#include <string>

#include "doorkit/sysop_keys.h"
#include "sysop_fakes.h"

namespace {

using sysoptest::SysopKit;

TEST(KitReviewConfirmPrompt, AYesThatComesAsTheEleventhSecondStrikesIsTooLate) {
  SysopKit f(true);
  bool pressed = false;
  f.onWait = [&](double timeout) {
    // The Y is there when the wait that follows the last figure ends.
    if (!pressed && f.StatusRow(2) == "Please press Y to confirm [0]") {
      f.console->Press('Y');
      pressed = true;
    }
    f.clock.Advance(timeout);
  };
  EXPECT_FALSE(doorkit::ConfirmPrompt(*f.kit, "User will be terminated."));
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(f.console->keys.Empty()) << "the late key is read and dropped";
  EXPECT_GE(f.Elapsed(), 11.0);
}

}  // namespace
