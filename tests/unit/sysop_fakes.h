#pragma once
// A kit on a fake line, console and speaker for the sysop key tests, on a
// clock the test drives: as InitDorvik leaves it, with the kit's own sysop
// actions in place.

#include <memory>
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

struct SysopKit : kittest::KitOnFakes {
  explicit SysopKit(bool remote, host::LocalDateTime start = kStart)
      : KitOnFakes(remote, start, std::make_unique<SysopConsole>(),
                   [this](doorkit::KitDevices& devices) {
                     // Opened only when a tone is played, long after this is made.
                     devices.OpenSpeaker = [this] {
                       return std::make_unique<RecordingSpeaker>(tones);
                     };
                   }),
        sysopConsole(static_cast<SysopConsole*>(console)),
        started(clock.Monotonic()) {}

  // Status rows 1 and 2 (screen rows 24 and 25) without trailing blanks.
  std::string StatusRow(int row) const {
    std::string text = console->Row(23 + row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  double Elapsed() { return clock.Monotonic() - started; }

  SysopConsole* sysopConsole;
  double started;
  std::vector<host::SpeakerEvent> tones;
};

}  // namespace sysoptest
