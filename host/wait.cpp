/*
 * Sleeps until the caller may have something to do: input on the line or console, a clock change,
 * a signal, or the end of a timeout. Queued output goes out first, and input already buffered is
 * checked before sleeping, because poll sees only descriptors and would wait in spite of it. The
 * caller is not told what ended the wait and has to look for itself.
 */
#include <poll.h>

#include <algorithm>
#include <cmath>

#include "host/clock.h"
#include "host/console.h"
#include "host/line.h"
#include "host/process_signals.h"
#include "host/queued_output.h"

namespace host {

void WaitForInput(Line* line, Console* console, double timeoutSeconds) {
  FlushQueuedOutput();
  if (console) console->Present();
  // Input already taken in (a telnet block, keys in the ring) is input.
  if (line && line->DataReady()) return;
  if (console && console->KeyReady()) return;

  pollfd fds[4];
  int count = 0;
  int lineFd = line ? line->PollFd() : -1;
  if (lineFd >= 0) fds[count++] = {lineFd, POLLIN, 0};
  int consoleFd = console ? console->InputFd() : -1;
  if (consoleFd >= 0) fds[count++] = {consoleFd, POLLIN, 0};
  Clock& clock = ProcessClock();
  int clockFd = clock.ChangeFd();
  int clockSlot = -1;
  if (clockFd >= 0) {
    clockSlot = count;
    fds[count++] = {clockFd, POLLIN, 0};
  }
  int signalFd = SignalWakeFd();
  int signalSlot = -1;
  if (signalFd >= 0) {
    signalSlot = count;
    fds[count++] = {signalFd, POLLIN, 0};
  }

  double seconds = timeoutSeconds;
  // Below zero means no limit on either side, so the shorter real limit wins: 5 s from the caller
  // and 0.5 s from the console give 500 ms, and so do -1 and 0.5.
  if (console) {
    double keyTimeout = console->KeyTimeout();
    if (keyTimeout >= 0 && (seconds < 0 || keyTimeout < seconds)) seconds = keyTimeout;
  }
  // Rounded up: waking a fraction early would only mean waking twice.
  int timeoutMs = -1;
  if (seconds >= 0) timeoutMs = static_cast<int>(std::min(std::ceil(seconds * 1000.0), 86400000.0));

  if (poll(fds, static_cast<nfds_t>(count), timeoutMs) <= 0) return;
  if (clockSlot >= 0 && (fds[clockSlot].revents & POLLIN)) clock.AcknowledgeChange();
  if (signalSlot >= 0 && (fds[signalSlot].revents & POLLIN)) DrainSignalWake();
}

}  // namespace host
