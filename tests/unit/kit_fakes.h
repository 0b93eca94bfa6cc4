#pragma once
// A caller's line, a sysop console and a clock the kit's unit tests drive.

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "doorkit/kit.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/exit.h"
#include "host/line.h"

namespace kittest {

class FakeLine : public host::Line {
 public:
  bool DataReady() override { return !input.empty(); }
  int ReadChar() override {
    if (input.empty()) return -1;
    int c = input.front();
    input.pop_front();
    return c;
  }
  void SendChar(uint8_t ch) override { queued.push_back(static_cast<char>(ch)); }
  void Flush() override {
    if (queued.empty()) return;
    sent += queued;
    writes.push_back(queued);
    queued.clear();
  }
  bool Carrier() override { return carrier; }
  void SetDtr(bool raise) override { dtr.push_back(raise); }
  void SetSpeed(uint32_t bps) override { speed = bps; }
  int PollFd() const override { return -1; }
  void Release() override { released = true; }

  void Type(const std::string& bytes) {
    for (char c : bytes) input.push_back(static_cast<uint8_t>(c));
  }
  // Everything the caller received, flushed or not.
  std::string All() const { return sent + queued; }

  std::deque<uint8_t> input;
  std::string queued, sent;
  std::vector<std::string> writes;  // one entry per write that left
  std::vector<bool> dtr;
  bool carrier = true;
  bool released = false;
  uint32_t speed = 0;
};

class FakeConsole : public host::Console {
 public:
  explicit FakeConsole(bool headless = false) : headless_(headless) {}
  host::TextScreen& Screen() override { return screen; }
  host::KeyRing& Keys() override { return keys; }
  bool KeyReady() override { return !keys.Empty(); }
  host::KeyWord ReadKey() override { return keys.Pop(); }
  bool InsertState() const override { return insert; }
  void SetInsertState(bool on) override { insert = on; }
  void Present() override { ++presents; }
  int InputFd() const override { return -1; }
  bool Headless() const override { return headless_; }
  void Suspend() override {}
  void Resume() override {}
  std::string DevicePath() const override { return ""; }
  void Close() override { closed = true; }

  void Press(uint8_t ch, uint8_t scanCode = 0) { keys.Push(host::MakeKey(ch, scanCode)); }
  void PressExtended(uint8_t scanCode) { keys.Push(host::MakeKey(0, scanCode)); }

  // The text of a screen row (absolute, 1-based), trailing blanks kept.
  std::string Row(int row) const {
    std::string text;
    for (int col = 1; col <= host::kScreenColumns; ++col)
      text.push_back(static_cast<char>(screen.CharAt(col, row)));
    return text;
  }

  host::TextScreen screen;
  host::KeyRing keys;
  bool insert = false;
  int presents = 0;
  bool closed = false;

 private:
  bool headless_;
};

// EndProgram throws instead of exiting, so a test sees the exit code.
inline void CatchProgramEnd() {
  host::SetEndHook([](int code) { throw host::ProgramEnded{code}; });
}

// Runs `body`; returns the exit code it ended the program with, or -1.
inline int ExitCodeOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const host::ProgramEnded& ended) {
    return ended.code;
  }
  return -1;
}

// A kit on fakes, started as InitDorvik would leave it, at 10:00:00.
struct KitOnFakes {
  static constexpr host::LocalDateTime kStart{1995, 5, 14, 10, 0, 0, 0, 0};

  explicit KitOnFakes(bool remote, host::LocalDateTime start = kStart)
      : KitOnFakes(remote, start, std::make_unique<FakeConsole>(), nullptr) {}

  // With a console of the test's own, and `moreDevices` setting devices
  // beyond the fake wait.
  KitOnFakes(bool remote, host::LocalDateTime start, std::unique_ptr<FakeConsole> consoleOwned,
             const std::function<void(doorkit::KitDevices&)>& moreDevices)
      : clock(start) {
    CatchProgramEnd();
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
    if (moreDevices) moreDevices(devices);
    kit = std::make_unique<doorkit::Kit>(clock, devices);
    auto lineOwned = std::make_unique<FakeLine>();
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

  host::ManualClock clock;
  std::unique_ptr<doorkit::Kit> kit;
  FakeLine* line = nullptr;
  FakeConsole* console = nullptr;
  std::vector<double> waits;
  std::function<void(double)> onWait;  // replaces "advance the clock by the timeout"
};

}  // namespace kittest
