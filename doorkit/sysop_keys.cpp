// The sysop's F4-F7 and the confirmation prompt in front of F4 and F6.

#include "doorkit/sysop_keys.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "common/text.h"
#include "doorkit/kit.h"
#include "host/exit.h"
#include "host/sysop_log.h"

namespace doorkit {
namespace {

constexpr int kConfirmSeconds = 10;
constexpr int kGiveUpSeconds = 11;
constexpr uint16_t kClosingPauseMs = 1500;
// A wait ends this much after the tick it waits for, so it never wakes
// just before it.
constexpr double kWakeMargin = 0.001;

// Whole seconds from `start` to `later`, across midnight.
int WholeSecondsBetween(double start, double later) {
  double elapsed = later < start ? later + host::kSecondsPerDay - start : later - start;
  return static_cast<int>(std::floor(elapsed));
}

// How long to sleep until a second has passed since `last` on the tick
// clock: the clock moves in whole ticks, so wait for the ticks still missing.
double UntilSecondSince(Kit& kit, double last) {
  double elapsedTicks = std::round(kit.SecondsSince(last) * host::kTicksPerSecond);
  double neededTicks = std::ceil(host::kTicksPerSecond - 1e-9);
  double missing = neededTicks - elapsedTicks;
  if (missing <= 0) return kWakeMargin;
  return missing / host::kTicksPerSecond + kWakeMargin;
}

std::string CountdownRow(int secondsLeft) {
  return "Please press Y to confirm [" + common::NumberToText(secondsLeft) + "]";
}

}  // namespace

bool ConfirmPrompt(Kit& kit, std::string_view text) {
  kit.WriteStatusLine(1, text);
  kit.WriteStatusLine(2, CountdownRow(kConfirmSeconds));
  // Only the sysop's keyboard is asked; the caller's bytes wait in the line.
  host::Console& console = kit.Console();
  double start = kit.ClockSeconds();
  double last = start;
  bool keyWaiting = false;
  for (;;) {
    if (kit.SliceDue()) kit.SliceTick();
    if (kit.SecondsSince(last) >= 1) {
      last = kit.ClockSeconds();
      kit.WriteStatusLine(2, CountdownRow(kConfirmSeconds - WholeSecondsBetween(start, last)));
    }
    if (console.KeyReady()) {
      keyWaiting = true;
      break;
    }
    if (WholeSecondsBetween(start, last) >= kGiveUpSeconds) break;
    kit.WaitForInput(nullptr, &console, UntilSecondSince(kit, last));
  }
  if (!keyWaiting) return false;
  // An extended key is its 0 and scan code in one word: taken whole, it cancels.
  auto ch = static_cast<uint8_t>(console.Keys().Pop() & 0xFF);
  // A key that came as the eleventh second struck is read, but too late.
  if (WholeSecondsBetween(start, last) >= kGiveUpSeconds) return false;
  return ch == 'Y' || ch == 'y';
}

void ForcedExit(Kit& kit) {
  if (!ConfirmPrompt(kit, "User will be returned to BBS.")) return;
  kit.WriteStatusLine(1, "Program terminated by SysOp!");
  kit.WriteStatusLine(2, "Returning to BBS...");
  kit.PauseMs(kClosingPauseMs);
  host::LogEvent("Program terminated by SysOp");
  // The end handler releases the line and leaves DTR up: the BBS keeps the caller.
  host::EndProgram(0);
}

void BeepSysop(Kit& kit) {
  kit.WriteStatusLine(1, "Beep!");
  kit.WriteStatusLine(2, "");
  // Shown while it sounds; the next refresh puts the page back.
  kit.Console().Present();
  host::Speaker& speaker = kit.Speaker();
  speaker.Tone(500, 0.020);
  speaker.Tone(1000, 0.020);
  speaker.Tone(500, 0.020);
  if (kit.StatusDue()) kit.RefreshStatus();
}

void Disconnect(Kit& kit) {
  if (!ConfirmPrompt(kit, "User will be terminated.")) return;
  host::LogEvent("Caller disconnected by SysOp");
  kit.HangUp();
  host::EndProgram(0);
}

void LineNoise(Kit& kit) {
  // Seeded from the clock, as the noise of a real line would be different each time.
  host::LocalDateTime now = kit.Clock().Local();
  auto fine = static_cast<uint64_t>(kit.Clock().Monotonic() * 1e6);
  std::seed_seq seed{static_cast<uint32_t>(now.hundredths), static_cast<uint32_t>(now.second),
                     static_cast<uint32_t>(now.minute),     static_cast<uint32_t>(now.hour),
                     static_cast<uint32_t>(now.day),        static_cast<uint32_t>(fine),
                     static_cast<uint32_t>(fine >> 32)};
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> count(0, 63);
  std::uniform_int_distribution<int> byte(0, 255);
  int n = count(random);
  for (int i = 0; i < n; ++i) {
    auto ch = static_cast<char>(byte(random));
    // A bell would ring the caller's terminal: that is no line noise.
    if (ch == 7) continue;
    kit.SendString(std::string_view(&ch, 1));
  }
}

}  // namespace doorkit
