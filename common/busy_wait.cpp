#include "common/busy_wait.h"

#include <algorithm>

namespace common {

double DosClockSeconds(host::Clock& clock) {
  host::LocalDateTime t = clock.Local();
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
}

void BusyWait(uint16_t milliseconds, host::Clock& clock) {
  const double wanted = milliseconds / 1000.0;
  const double start = DosClockSeconds(clock);
  for (;;) {
    double elapsed = DosClockSeconds(clock) - start;
    if (elapsed < 0) elapsed += host::kSecondsPerDay;
    if (elapsed >= wanted) return;
    // The DOS clock counts hundredths; sleep at least to its next step.
    clock.Sleep(std::max(wanted - elapsed, 0.001));
  }
}

}  // namespace common
