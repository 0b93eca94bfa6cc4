// The key wait and the call clock: every key the door reads comes from
// WaitKey, which keeps the call watched while it waits.

#include <algorithm>
#include <cmath>

#include "doorkit/kit.h"
#include "host/exit.h"
#include "host/sysop_log.h"

namespace doorkit {
namespace {

constexpr double kStatusInterval = 1.0;
constexpr double kWarningToHangUp = 20.0;
// A wait ends this much after the tick it waits for, so a timer rounded
// to milliseconds never wakes just before it.
constexpr double kWakeMargin = 0.001;

}  // namespace

double Kit::ClockSeconds() { return host::TickSecondsSinceMidnight(clock_); }

double Kit::SecondsSince(double earlier) {
  double now = ClockSeconds();
  if (now < earlier) return now + host::kSecondsPerDay - earlier;
  return now - earlier;
}

double Kit::SleepUntilElapsed(double earlier, double seconds) {
  // The clock moves in whole ticks, and n ticks pass in exactly n tick
  // lengths from any moment: sleep for the ticks still missing.
  double elapsedTicks = std::round(SecondsSince(earlier) * host::kTicksPerSecond);
  double neededTicks = std::ceil(seconds * host::kTicksPerSecond - 1e-9);
  if (elapsedTicks >= neededTicks) return 0;
  return (neededTicks - elapsedTicks) / host::kTicksPerSecond + kWakeMargin;
}

double Kit::TimeLeft() {
  double now = ClockSeconds();
  if (now < Info.CallStart) Info.CallStart -= host::kSecondsPerDay;
  return Info.TimeAllowed - (now - Info.CallStart);
}

bool Kit::StatusDue() {
  return !inRefresh_ && SecondsSince(Info.LastStatusTime) >= kStatusInterval;
}

void Kit::StatusPreamble() {
  if (StatusDue()) RefreshStatus();
}

void Kit::RefreshStatus() {
  if (!Info.Initialised) {
    for (std::string_view line :
         {"", "Dorvik Error:", "", "Please initialize program using InitDorvik procedure.",
          "Dorvik functions cannot be used until this procedure is called.", ""})
      WriteConsoleScreenLine({{Screen().Attribute(), std::string(line)}});
    host::EndProgram(0);
  }
  if (inRefresh_) return;
  inRefresh_ = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{inRefresh_};

  if (TimeLeft() <= 0) {
    SendLine("");
    SendString(" \xFE Time limit exceeded, exiting!");
    SendLine("");
    host::LogEvent("Time limit exceeded");
    host::EndProgram(0);
  }
  if (!CarrierPresent()) {
    if (SliceDue()) SliceTick();
    WriteStatusLine(1, " \xFE Carrier lost, exiting!");
    WriteStatusLine(2, " \xFE Exiting...");
    PauseMs(2000);
    host::LogEvent("Carrier lost");
    host::EndProgram(0);
  }
  std::array<std::string, 2> rows = StatusPage(Info.StatusMode);
  WriteStatusLine(1, rows[0]);
  WriteStatusLine(2, rows[1]);
  Info.LastStatusTime = ClockSeconds();
  if (SliceDue()) SliceTick();
}

void Kit::WatchLineOutput() {
  stallStart_ = ClockSeconds();
  if (line_) line_->SetOutputWatch([this](bool progressed) { return OutputStalled(progressed); });
}

// A write to a caller who reads nothing waits under the key wait's
// deadlines: the time limit and the carrier end the call as they do there,
// and output that makes no progress for the inactivity limit is a hang-up.
double Kit::OutputStalled(bool progressed) {
  if (progressed) stallStart_ = ClockSeconds();
  if (SecondsSince(stallStart_) >= Info.InactivityLimit) return -1;
  if (!ending_ && !inRefresh_ && (StatusDue() || TimeLeft() <= 0)) RefreshStatus();
  // The call's time is up and its ending under way: nothing more is owed.
  if (TimeLeft() <= 0) return -1;
  Console().Present();
  double timeout = SleepUntilElapsed(stallStart_, Info.InactivityLimit);
  if (ending_)
    timeout = std::min(timeout, TimeLeft() + kWakeMargin);
  else
    timeout = std::min(timeout, SleepUntilElapsed(Info.LastStatusTime, kStatusInterval));
  return std::max(timeout, kWakeMargin);
}

void Kit::StuffKey(uint8_t ch) { Console().Keys().Push(host::MakeKey(ch, 0)); }

uint8_t Kit::WaitKey() {
  for (;;) {
    bool warned = false;
    double start = ClockSeconds();
    for (;;) {
      if (SliceDue()) SliceTick();
      StatusPreamble();
      double idle = SecondsSince(start);
      if (idle >= Info.InactivityLimit && !warned) {
        if (Info.AnsiEnabled) SendString("\x1b[0m\x1b[1;31m");
        SendString("\r\a20 Seconds to inactivity timeout!");
        warned = true;
      }
      if (idle >= Info.InactivityLimit + kWarningToHangUp) {
        SendString("\r\aUser inactive, disconnecting...");
        host::LogEvent("Inactivity timeout, caller disconnected");
        HangUp();
        host::EndProgram(0);
      }
      bool remote = RemoteKeyReady();
      bool local = LocalKeyReady();
      if (remote || local) break;

      // Nothing yet: sleep until input or the next thing that falls due.
      double timeout = SleepUntilElapsed(Info.LastStatusTime, kStatusInterval);
      if (!warned) timeout = std::min(timeout, SleepUntilElapsed(start, Info.InactivityLimit));
      timeout =
          std::min(timeout, SleepUntilElapsed(start, Info.InactivityLimit + kWarningToHangUp));
      timeout = std::max(timeout, kWakeMargin);
      host::Line* line = nullptr;
      if (!IsLocal()) {
        FossilFlushOutput(Info.FossilPort);
        // A line that hung up stays readable; the next refresh ends the call.
        if (FossilCarrier(Info.FossilPort)) line = line_.get();
      }
      WaitForInput(line, &Console(), timeout);
    }

    if (RemoteKeyReady()) {
      int ch = FossilReadChar(Info.FossilPort);
      if (ch >= 0) {
        Info.LastKeyRemote = true;
        Info.LastKeyLocal = false;
        return static_cast<uint8_t>(ch);
      }
      continue;
    }
    // LocalKeyReady has read the terminal into the ring; take the key there.
    host::KeyWord key = Console().Keys().Pop();
    Info.LastKeyRemote = false;
    Info.LastKeyLocal = true;
    uint8_t ch = static_cast<uint8_t>(key & 0xFF);
    if (ch != 0) return ch;
    // An extended key: the sysop's, acted on here and never handed on.
    uint8_t scanCode = static_cast<uint8_t>(key >> 8);
    while (scanCode != 0) scanCode = ActOnExtendedKey(scanCode);
  }
}

uint8_t Kit::ActOnExtendedKey(uint8_t scanCode) {
  auto stuffCursor = [this](char letter) {
    if (!Info.ArrowKeysAsAnsi) return;
    StuffKey(27);
    StuffKey('[');
    StuffKey(static_cast<uint8_t>(letter));
  };
  auto run = [this](const std::function<void(Kit&)>& action) {
    if (action) action(*this);
  };
  switch (scanCode) {
    case host::scan::Up: stuffCursor('A'); break;
    case host::scan::Down: stuffCursor('B'); break;
    case host::scan::Right: stuffCursor('C'); break;
    case host::scan::Left: stuffCursor('D'); break;
    case host::scan::Home: stuffCursor('H'); break;
    case host::scan::End: stuffCursor('K'); break;  // K, not F
    case host::scan::F1:
    case host::scan::F2:
    case host::scan::F3:
      Info.StatusMode = static_cast<int16_t>(scanCode - host::scan::F1 + 1);
      RefreshStatus();
      break;
    case host::scan::F4: run(Actions.ForcedExit); break;
    case host::scan::F5: run(Actions.BeepSysop); break;
    case host::scan::F6: run(Actions.Disconnect); break;
    case host::scan::F7: run(Actions.LineNoise); break;
    case host::scan::F8: run(Actions.ShellHook); break;
    case host::scan::F9:
      // Left with an extended key: that key is acted on at once.
      if (Actions.TaskerSetup) return Actions.TaskerSetup(*this);
      break;
    case host::scan::F10: run(Actions.ChatHook); break;
    default: break;
  }
  return 0;
}

}  // namespace doorkit
