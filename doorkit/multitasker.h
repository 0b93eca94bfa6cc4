#pragma once
// The sysop's F9 screen for the multitasker and the slice interval.
// DetectTasker, SliceDue, SliceTick and ReleaseTimeSlice are Kit members.

#include <cstdint>

namespace doorkit {

class Kit;

// Shows the tasker choice and the interval in the status rows with the
// caller on hold (nothing else runs until the sysop's next key). Z/X move
// the choice, +/- step the interval by 0.05 s within 0.05..9.99. Left with
// Enter or Esc it returns 0; left with an extended key it returns that
// key's scan code for WaitKey to act on.
uint8_t TaskerSetup(Kit& kit);

}  // namespace doorkit
