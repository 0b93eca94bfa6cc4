#pragma once
// The DOS time of day and the short wait built on it.

#include <cstdint>

#include "host/clock.h"

namespace common {

// Time of day from the DOS clock: hours x 3600 + minutes x 60 + seconds +
// hundredths / 100.
double DosClockSeconds(host::Clock& clock);

// Returns once `milliseconds` have passed by DosClockSeconds; a reading below
// the start counts as the next day, so a wait across midnight ends. It sleeps
// on the clock instead of polling it, and does nothing for the call meanwhile
// (the kit's PauseMs is the wait that keeps the call serviced).
void BusyWait(uint16_t milliseconds, host::Clock& clock);

}  // namespace common
