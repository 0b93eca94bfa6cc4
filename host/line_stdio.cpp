#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "host/line_fd.h"
#include "host/line_kinds.h"
#include "host/process_signals.h"

namespace host {
namespace {

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool SameTerminal(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// The caller on the door's stdin and stdout, as most BBS software starts a
// native door.
class StdioLine : public FdLine {
 public:
  StdioLine() : FdLine(STDIN_FILENO, STDOUT_FILENO) {
    if (isatty(STDIN_FILENO)) {
      inGuard_ = GuardTerminal(STDIN_FILENO);
      termios modes{};
      if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        MakeRawModes(modes);
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
      }
    }
    if (isatty(STDOUT_FILENO) &&
        !(isatty(STDIN_FILENO) && SameTerminal(STDIN_FILENO, STDOUT_FILENO))) {
      // A separate output terminal: bytes pass as sent (no LF -> CR LF).
      outGuard_ = GuardTerminal(STDOUT_FILENO);
      termios modes{};
      if (tcgetattr(STDOUT_FILENO, &modes) == 0) {
        modes.c_oflag &= ~OPOST;
        tcsetattr(STDOUT_FILENO, TCSANOW, &modes);
      }
    }
  }
  ~StdioLine() override { RestoreModes(); }

  void SetDtr(bool raise) override {
    if (raise || HungUp()) return;
    // Closing the caller's side: a socket is shut down (the BBS may hold
    // another reference to it), anything else is replaced by /dev/null so
    // that nothing more reaches the caller from here.
    Flush();
    RestoreModes();
    for (int fd : {STDIN_FILENO, STDOUT_FILENO})
      if (IsSocket(fd)) shutdown(fd, SHUT_RDWR);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      close(null);
    }
    MarkHungUp();
  }

  void Release() override {
    Flush();
    RestoreModes();
  }

 private:
  void RestoreModes() {
    // The caller keeps typing while the door ends; once the terminal is
    // cooked again those keys would raise signals at the door.
    if (inGuard_ >= 0) IgnoreTerminalKeys();
    RestoreTerminal(inGuard_);
    RestoreTerminal(outGuard_);
    inGuard_ = outGuard_ = -1;
  }

  int inGuard_ = -1, outGuard_ = -1;
};

}  // namespace

std::unique_ptr<Line> OpenStdioLine(std::string*) { return std::make_unique<StdioLine>(); }

}  // namespace host
