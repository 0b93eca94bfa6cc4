#pragma once
// A kit on a fake line, console and speaker for the sysop key tests, on a
// clock the test drives: as InitDorvik leaves it, with the kit's own sysop
// actions in place.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "host/speaker.h"
#include "kit_fakes.h"

namespace sysoptest {

class RecordingSpeaker : public host::Speaker {
 public:
  explicit RecordingSpeaker(std::vector<host::SpeakerEvent>& events) : events_(events) {}
  void Tone(double hz, double seconds) override { events_.push_back({hz, seconds}); }
  void Rest(double seconds) override { events_.push_back({0, seconds}); }

 private:
  std::vector<host::SpeakerEvent>& events_;
};

// A console whose keyboard is there until a test takes it away (the
// sysop's terminal hanging up). Its descriptor is never polled: the fake
// wait stands in for that.
class SysopConsole : public kittest::FakeConsole {
 public:
  int InputFd() const override { return keyboardGone ? -1 : kNeverPolled; }
  bool keyboardGone = false;

 private:
  static constexpr int kNeverPolled = 1 << 20;
};

struct SysopKit {
  explicit SysopKit(bool remote, host::LocalDateTime start = {1995, 5, 14, 10, 0, 0, 0, 0})
      : clock(start), started(clock.Monotonic()) {
    kittest::CatchProgramEnd();
    doorkit::KitDevices devices;
    devices.WaitForInput = [this](host::Line*, host::Console*, double timeout) {
      waits.push_back(timeout);
      if (waits.size() > 100000) throw std::runtime_error("the kit is spinning");
      if (onWait) {
        onWait(timeout);
      } else {
        clock.Advance(timeout);
      }
    };
    devices.OpenSpeaker = [this] { return std::make_unique<RecordingSpeaker>(tones); };
    kit = std::make_unique<doorkit::Kit>(clock, devices);
    auto lineOwned = std::make_unique<kittest::FakeLine>();
    auto consoleOwned = std::make_unique<SysopConsole>();
    line = lineOwned.get();
    console = consoleOwned.get();
    doorkit::CallInfo& info = kit->Info;
    info.ComPort = remote ? 1 : 0;
    info.UserName = "John Smith";
    info.Bps = 38400;
    info.Initialised = true;
    double now = kit->ClockSeconds();
    info.CallStart = info.LastStatusTime = info.LastSliceTime = now;
    kit->Attach(std::move(consoleOwned), remote ? std::move(lineOwned) : nullptr);
    if (!remote) line = nullptr;
    console->screen.SetWindow(1, 1, 80, 23);
  }

  // Status rows 1 and 2 (screen rows 24 and 25) without trailing blanks.
  std::string StatusRow(int row) const {
    std::string text = console->Row(23 + row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  double Elapsed() { return clock.Monotonic() - started; }

  host::ManualClock clock;
  double started;
  std::unique_ptr<doorkit::Kit> kit;
  kittest::FakeLine* line = nullptr;
  SysopConsole* console = nullptr;
  std::vector<double> waits;
  std::vector<host::SpeakerEvent> tones;
  std::function<void(double)> onWait;   // replaces "advance the clock by the timeout"
};

}  // namespace sysoptest
