#pragma once
// The call's clock: a monotonic clock anchored to local time at start.
//
// Tests control time: with DORVIK_CLOCK_FILE=<path> set, the file holds a
// number of seconds (decimal, may be fractional) added to the real clock.
// A test advances time by rewriting the file; ChangeFd() becomes readable
// when it changes, so every wait that polls it wakes and re-reads the clock.

#include <cstdint>
#include <memory>
#include <string>

namespace host {

struct LocalDateTime {
  int year, month, day;      // 2026, 1..12, 1..31
  int hour, minute, second;  // 0..23, 0..59, 0..59
  int hundredths;            // 0..99
  int dayOfWeek;             // 0 = Sunday
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on a monotonic scale (arbitrary origin); never goes back.
  virtual double Monotonic() = 0;
  // Local date and time now (anchor + elapsed monotonic time).
  virtual LocalDateTime Local() = 0;
  // A descriptor that becomes readable when a test moves the clock, else -1.
  virtual int ChangeFd() { return -1; }
  // Called after ChangeFd() was readable, to consume the notification.
  virtual void AcknowledgeChange() {}
  // Blocks (never spins) until this clock's Monotonic() has advanced by
  // `seconds`; the test clock also returns when a test moves it past that.
  virtual void Sleep(double seconds);
};

// The machine's own monotonic seconds, whatever clock the process uses: for
// waits that real bytes or real sound set, which a test clock must not move.
double RealMonotonic();
// Blocks until RealMonotonic() reaches `deadline`.
void SleepUntilRealMonotonic(double deadline);

// The process's clock: the test clock when DORVIK_CLOCK_FILE is set, the
// real one otherwise. Made once, lives for the process.
Clock& ProcessClock();

// The two clocks ProcessClock chooses between, for tests that need their own.
// The local time keeps the UTC offset of the moment the clock was made, so
// neither a clock change nor a daylight-saving switch moves it mid-call.
std::unique_ptr<Clock> MakeRealClock();
// Real clock plus the seconds in `offsetFile` (write the file and close it,
// or rename a new one over it). A missing or unreadable file counts as 0;
// Monotonic() still never goes back when the offset shrinks.
std::unique_ptr<Clock> MakeTestClock(const std::string& offsetFile);

// A clock a unit test drives by hand.
class ManualClock : public Clock {
 public:
  explicit ManualClock(LocalDateTime start);
  double Monotonic() override { return now_; }
  LocalDateTime Local() override;
  void Advance(double seconds) { now_ += seconds; }
  void Sleep(double seconds) override {
    if (seconds > 0) now_ += seconds;
  }

 private:
  LocalDateTime start_;
  double now_ = 1000.0;
};

constexpr double kTicksPerSecond = 18.2065;
constexpr double kSecondsPerDay = 86400.0;

// Seconds since local midnight at BIOS tick resolution.
double TickSecondsSinceMidnight(Clock& clock);

// The BIOS tick count since midnight (as at 0040:006C).
uint32_t TickCount(Clock& clock);

}  // namespace host
