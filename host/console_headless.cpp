#include "host/console_kinds.h"

#include <unistd.h>

#include "host/caller_streams.h"
#include "host/exit.h"

namespace host {
namespace {

// No terminal: the screen is kept in memory and never drawn; no key ever
// comes but those stuffed into the ring.
class HeadlessConsole : public Console {
 public:
  HeadlessConsole() { SetConsoleLineWriter(WriteLineToStderr); }
  ~HeadlessConsole() override = default;

  TextScreen& Screen() override { return screen_; }
  KeyRing& Keys() override { return keys_; }
  bool KeyReady() override { return !keys_.Empty(); }
  KeyWord ReadKey() override { return keys_.Pop(); }
  bool InsertState() const override { return insert_; }
  void SetInsertState(bool on) override { insert_ = on; }
  void Present() override {}
  int InputFd() const override { return -1; }
  bool Headless() const override { return true; }
  void Suspend() override {}
  void Resume() override {}
  std::string DevicePath() const override { return {}; }
  void Close() override {}

 private:
  TextScreen screen_;
  KeyRing keys_;
  bool insert_ = false;
};

}  // namespace

void WriteLineToStderr(std::string_view line) {
  // Under a BBS that runs the door on a pseudo-terminal, stderr is the
  // caller's screen.
  if (IsCallersStream(STDERR_FILENO)) return;
  std::string text(line);
  text += '\n';
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

std::unique_ptr<Console> OpenHeadlessConsole() { return std::make_unique<HeadlessConsole>(); }

}  // namespace host
