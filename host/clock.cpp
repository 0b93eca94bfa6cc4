/*
 * Derives local date and time from the machine's monotonic clock, and lets a file shift it for
 * tests. Local time is handled as one count of hundredths since 1970: the real clock pins such a
 * count to a monotonic reading when it is made, later adds the monotonic time elapsed, and splits
 * the sum into date fields. The test clock inherits this and overrides the monotonic reading, so
 * the file's offset moves the date too. Both flush the queued output before they sleep.
 */
#include "host/clock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "host/queued_output.h"

namespace host {
namespace {

constexpr int64_t kHundredthsPerDay = 8640000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the year before, so that a leap day is the
  // last day of its year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day within a year that begins on 1 March: 1 May gives (153 * 2 + 2) / 5 + 1 - 1 = 61, the 31
  // days of March and 30 of April.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365; without them the last days of a
  // long era would land in the next year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (month <= 2));
}

// Local time counted in hundredths since 1970-01-01 00:00 local.
LocalDateTime FromLocalHundredths(int64_t hundredths) {
  int64_t days = hundredths / kHundredthsPerDay;
  int64_t rest = hundredths % kHundredthsPerDay;
  // Division truncates toward zero, so times before 1970 need a borrow: -1 becomes day -1 with
  // 8639999 left, 1969-12-31 23:59:59.99.
  if (rest < 0) {
    rest += kHundredthsPerDay;
    --days;
  }
  LocalDateTime t{};
  CivilFromDays(days, t.year, t.month, t.day);
  t.hundredths = static_cast<int>(rest % 100);
  int64_t seconds = rest / 100;
  t.second = static_cast<int>(seconds % 60);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.hour = static_cast<int>(seconds / 3600);
  t.dayOfWeek = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  return t;
}

int64_t ToLocalHundredths(const LocalDateTime& t) {
  return DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) *
             kHundredthsPerDay +
         (int64_t{t.hour} * 3600 + t.minute * 60 + t.second) * 100 + t.hundredths;
}

// Whole hundredths in `seconds`; the small bias keeps 0.3 from reading 0.29.
int64_t Hundredths(double seconds) {
  return static_cast<int64_t>(std::floor(seconds * 100.0 + 1e-6));
}

void SleepReal(double seconds) {
  FlushQueuedOutput();
  // The negated test also returns for NaN; the flush above happens even when there is no time to
  // wait.
  if (!(seconds > 0)) return;
  SleepUntilRealMonotonic(RealMonotonic() + seconds);
}

class RealClock : public Clock {
 public:
  RealClock() {
    timespec wall{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    anchorMonotonic_ = RealMonotonic();
    tm local{};
    time_t secs = wall.tv_sec;
    // The UTC offset is taken once and kept in the anchor; if localtime_r fails, local time is
    // UTC.
    long offset = ::localtime_r(&secs, &local) != nullptr ? local.tm_gmtoff : 0;
    anchorHundredths_ =
        (static_cast<int64_t>(wall.tv_sec) + offset) * 100 + wall.tv_nsec / 10000000;
  }
  double Monotonic() override { return RealMonotonic(); }
  LocalDateTime Local() override {
    return FromLocalHundredths(anchorHundredths_ + Hundredths(Monotonic() - anchorMonotonic_));
  }

 protected:
  double anchorMonotonic_ = 0;
  int64_t anchorHundredths_ = 0;
};

class TestClock : public RealClock {
 public:
  explicit TestClock(const std::string& path) : path_(path) {
    size_t slash = path.find_last_of('/');
    // The directory is watched, not the file, so the file may appear later or be replaced by a
    // rename. Events for its other files just cause an extra read.
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_ >= 0 && ::inotify_add_watch(notify_, dir.c_str(),
                                            IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                                IN_MOVED_FROM) < 0) {
      ::close(notify_);
      notify_ = -1;
    }
    // Read after the watch is in place, so a write between the two steps still leaves a
    // notification.
    ReadOffset();
  }
  ~TestClock() override {
    if (notify_ >= 0) ::close(notify_);
  }

  double Monotonic() override {
    // Without a watch the file is read every time instead.
    if (notify_ < 0 || Drain()) ReadOffset();
    // If real time is 500 and the offset drops from 60 to 0, the clock holds at 560 until real
    // time catches up.
    last_ = std::max(last_, RealMonotonic() + offset_);
    return last_;
  }
  int ChangeFd() override { return notify_; }
  void AcknowledgeChange() override {
    if (Drain()) ReadOffset();
  }
  void Sleep(double seconds) override {
    FlushQueuedOutput();
    double deadline = Monotonic() + seconds;
    for (;;) {
      double remaining = deadline - Monotonic();
      if (!(remaining > 0)) return;
      if (notify_ < 0) {
        SleepReal(std::min(remaining, 0.1));  // re-read the file now and then
        continue;
      }
      pollfd p{notify_, POLLIN, 0};
      // Rounding up keeps the last fraction of a millisecond from becoming a zero timeout that
      // spins; the one-hour cap keeps the value within int, and the loop waits again for the rest.
      int ms = static_cast<int>(std::ceil(std::min(remaining, 3600.0) * 1000.0));
      if (::poll(&p, 1, ms) > 0) AcknowledgeChange();
    }
  }

 private:
  // True when any notification was waiting.
  bool Drain() {
    if (notify_ < 0) return false;
    bool any = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      ssize_t n = ::read(notify_, buffer, sizeof buffer);
      if (n > 0) {
        any = true;
        // Reads on until the queue is empty, or poll() would report the descriptor readable again
        // at once. The events themselves are not looked at.
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return any;
    }
  }

  void ReadOffset() {
    // Cleared first, so each early return below and any text that does not parse leave the offset
    // at 0.
    offset_ = 0;
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    char text[64];
    ssize_t n;
    do {
      n = ::read(fd, text, sizeof text);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0) return;
    std::string_view s(text, static_cast<size_t>(n));
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    // from_chars takes no leading plus sign, so "+90" is read as "90".
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    // from_chars ignores the locale, so "1.5" means the same under any LC_NUMERIC.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be a number: "5s" is refused, and so are "inf" and "nan", which
    // from_chars accepts.
    if (ec == std::errc() && end == s.data() + s.size() && std::isfinite(value)) offset_ = value;
  }

  std::string path_;
  int notify_ = -1;
  double offset_ = 0;
  double last_ = 0;
};

}  // namespace

double RealMonotonic() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void SleepUntilRealMonotonic(double deadline) {
  timespec until{};
  double whole = std::floor(deadline);
  until.tv_sec = static_cast<time_t>(whole);
  until.tv_nsec = static_cast<long>((deadline - whole) * 1e9);
  // clock_nanosleep refuses a tv_nsec of a full second and would return without waiting, so a
  // fraction that rounds up is carried.
  if (until.tv_nsec >= 1000000000L) {
    until.tv_nsec -= 1000000000L;
    ++until.tv_sec;
  }
  // The deadline is absolute, so starting again after a signal does not lengthen the wait.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

void Clock::Sleep(double seconds) { SleepReal(seconds); }

std::unique_ptr<Clock> MakeRealClock() { return std::make_unique<RealClock>(); }

std::unique_ptr<Clock> MakeTestClock(const std::string& offsetFile) {
  return std::make_unique<TestClock>(offsetFile);
}

Clock& ProcessClock() {
  // The environment is read on the first call only; an empty variable counts as unset.
  static std::unique_ptr<Clock> clock = [] {
    const char* file = std::getenv("DORVIK_CLOCK_FILE");
    return file != nullptr && *file != '\0' ? MakeTestClock(file) : MakeRealClock();
  }();
  return *clock;
}

ManualClock::ManualClock(LocalDateTime start) : start_(start) {}

LocalDateTime ManualClock::Local() {
  // 1000.0 must match the initial now_ in the header, so that an unadvanced clock reads its start
  // time. The start's dayOfWeek is ignored and worked out anew.
  return FromLocalHundredths(ToLocalHundredths(start_) + Hundredths(now_ - 1000.0));
}

namespace {
// The BIOS counter wraps to 0 at 0x1800B0 ticks.
constexpr uint32_t kTicksPerDay = 0x1800B0;
}  // namespace

uint32_t TickCount(Clock& clock) {
  LocalDateTime t = clock.Local();
  double seconds = t.hour * 3600.0 + t.minute * 60.0 + t.second + t.hundredths / 100.0;
  auto ticks = static_cast<uint32_t>(std::floor(seconds * kTicksPerSecond));
  // At 23:59:59.99 the product is about 1573041.4, past the day's last tick, 1573039, so it is
  // held there.
  return std::min(ticks, kTicksPerDay - 1);
}

double TickSecondsSinceMidnight(Clock& clock) { return TickCount(clock) / kTicksPerSecond; }

}  // namespace host
