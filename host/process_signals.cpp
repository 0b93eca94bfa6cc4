/*
 * Keeps the state that signal handlers and normal code share: two flags, a wake pipe, and fixed
 * slots for terminals and temporary files. SIGHUP and SIGWINCH set a flag and write to the pipe,
 * so a poll() on its read end returns. Fatal signals unlink the temporaries, restore the terminals
 * and raise the signal again. Tokens are slot indexes, and -1 means nothing is held.
 */
#include "host/process_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// Handlers may only touch these: plain flags and fixed slots.
volatile sig_atomic_t g_hangup = 0;
volatile sig_atomic_t g_resize = 0;
int g_wakeRead = -1;
int g_wakeWrite = -1;

constexpr int kGuardSlots = 4;
struct Guard {
  volatile sig_atomic_t used;
  int fd;
  termios modes;
};
Guard g_guards[kGuardSlots];

constexpr int kTemporarySlots = 4;
constexpr size_t kTemporaryPath = 4096;
struct Temporary {
  volatile sig_atomic_t used;
  char path[kTemporaryPath];
};
Temporary g_temporaries[kTemporarySlots];

void RestoreAllGuarded() {
  for (auto& guard : g_guards)
    if (guard.used) tcsetattr(guard.fd, TCSANOW, &guard.modes);
}

void RemoveTemporaries() {
  for (auto& temporary : g_temporaries)
    if (temporary.used) unlink(temporary.path);
}

sigset_t TerminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&set, sig);
  return set;
}

int g_deferDepth = 0;
sigset_t g_deferSaved;

// Saves errno because the handler may run between a failed call and the code that checks it. The
// pipe does not block: when it is full the byte is lost, but the reader is woken anyway by those
// already there.
void Wake() {
  if (g_wakeWrite < 0) return;
  int saved = errno;
  char byte = 1;
  [[maybe_unused]] ssize_t n = write(g_wakeWrite, &byte, 1);
  errno = saved;
}

void OnHangup(int) {
  g_hangup = 1;
  Wake();
}

void OnResize(int) {
  g_resize = 1;
  Wake();
}

// SA_RESETHAND put the default action back; raising again ends the process
// the way the signal meant, with the terminals already restored.
void OnFatal(int sig) {
  RemoveTemporaries();
  RestoreAllGuarded();
  raise(sig);
}

// Replaces only the default action, so a signal that was being ignored when the program started
// stays ignored.
void InstallIfDefault(int sig, void (*handler)(int), int flags) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) != 0) return;
  if (old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO))
    return;  // someone else's (a sanitizer)
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallProcessSignals() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;

  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_wakeRead = fds[0];
    g_wakeWrite = fds[1];
  }

  signal(SIGPIPE, SIG_IGN);
  // Without SA_RESTART a hang-up makes a blocked read or poll return with EINTR; a resize lets
  // restartable calls go on.
  InstallIfDefault(SIGHUP, OnHangup, 0);
  InstallIfDefault(SIGWINCH, OnResize, SA_RESTART);
  // SA_NODEFER leaves the signal unblocked inside its handler, so the raise in OnFatal takes
  // effect there.
  for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
    InstallIfDefault(sig, OnFatal, SA_RESETHAND | SA_NODEFER);
  // Covers a normal exit; temporary files are removed only by OnFatal.
  std::atexit(RestoreAllGuarded);
}

void IgnoreTerminalKeys() {
  for (int sig : {SIGINT, SIGQUIT, SIGTSTP}) signal(sig, SIG_IGN);
}

bool HangupSignalled() { return g_hangup != 0; }

int SignalWakeFd() { return g_wakeRead; }

void DrainSignalWake() {
  if (g_wakeRead < 0) return;
  char buffer[64];
  // Reads until the pipe is empty, where the non-blocking read fails and ends the loop.
  while (read(g_wakeRead, buffer, sizeof buffer) > 0) {
  }
}

bool TakeResizeSignal() {
  if (!g_resize) return false;
  g_resize = 0;
  return true;
}

int GuardTemporaryFile(const char* path) {
  const size_t length = std::strlen(path);
  // The terminating zero must fit too, so the longest path is 4095 bytes.
  if (length >= kTemporaryPath) return -1;
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (g_temporaries[i].used) continue;
    std::memcpy(g_temporaries[i].path, path, length + 1);
    // Marked used last, since the handler reads the path of any used slot.
    g_temporaries[i].used = 1;
    return i;
  }
  return -1;
}

void ForgetTemporaryFile(int token) {
  if (token < 0 || token >= kTemporarySlots) return;
  g_temporaries[token].used = 0;
}

TerminationDeferred::TerminationDeferred() {
  // Only the outermost object saves the mask. A nested one would save the already blocked set, and
  // the signals would then stay blocked.
  if (g_deferDepth++ > 0) return;
  sigset_t set = TerminationSignals();
  sigprocmask(SIG_BLOCK, &set, &g_deferSaved);
}

TerminationDeferred::~TerminationDeferred() {
  if (--g_deferDepth > 0) return;
  // A signal that came meanwhile is delivered here.
  sigprocmask(SIG_SETMASK, &g_deferSaved, nullptr);
}

// Call it before changing the modes: what the terminal has now is what will be put back.
int GuardTerminal(int fd) {
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) return -1;
  for (int i = 0; i < kGuardSlots; ++i) {
    if (g_guards[i].used) continue;
    g_guards[i].fd = fd;
    g_guards[i].modes = modes;
    g_guards[i].used = 1;
    return i;
  }
  return -1;
}

const termios* GuardedModes(int token) {
  if (token < 0 || token >= kGuardSlots || !g_guards[token].used) return nullptr;
  return &g_guards[token].modes;
}

void RestoreTerminal(int token) {
  // Token -1 and a slot already released do nothing, so callers pass on a failed guard unchecked.
  if (token < 0 || token >= kGuardSlots || !g_guards[token].used) return;
  tcsetattr(g_guards[token].fd, TCSADRAIN, &g_guards[token].modes);
  g_guards[token].used = 0;
}

void ForgetTerminal(int token) {
  if (token < 0 || token >= kGuardSlots) return;
  g_guards[token].used = 0;
}

}  // namespace host
