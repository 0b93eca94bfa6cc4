#include "host/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "host/console.h"
#include "host/dos_error.h"
#include "host/queued_output.h"

extern char** environ;

namespace host {
namespace {

int DosErrorFor(int error) {
  switch (error) {
    case ENOENT: return kDosFileNotFound;
    case ENOTDIR: return kDosPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return kDosAccessDenied;
    case ENOEXEC: return kDosBadFormat;
    default: return kDosNotEnoughMemory;  // ENOMEM, E2BIG, EAGAIN ...: it could not be started
  }
}

// A path whose directory does not exist is "path not found" on DOS.
int MissingProgramError(const std::string& program) {
  size_t slash = program.rfind('/');
  if (slash == std::string::npos || slash == 0) return kDosFileNotFound;
  struct stat st {};
  return stat(program.substr(0, slash).c_str(), &st) == 0 ? kDosFileNotFound : kDosPathNotFound;
}

// The console's terminal is this process's controlling terminal, with this
// process in the foreground: the child then becomes the foreground job
// instead of leaving the session.
bool ForegroundOf(int fd) {
  return fd >= 0 && tcgetsid(fd) == getsid(0) && tcgetpgrp(fd) == getpgrp();
}

// Starts the child; 0 or the errno of the failed start. On `in`/`out` (the
// console's terminal) the child runs as a shell expects for job control:
// the terminal's foreground job when it is ours, else a session of its own
// with the terminal as its controlling terminal. Without a terminal its
// stdio is /dev/null.
int Spawn(pid_t* pid, const std::vector<std::string>& argv, int in, int out, bool foreground) {
  int nullIn = -1, nullOut = -1;
  if (in < 0 || out < 0) {
    in = nullIn = open("/dev/null", O_RDONLY | O_CLOEXEC);
    out = nullOut = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (in < 0 || out < 0) {
      int err = errno;
      if (nullIn >= 0) close(nullIn);
      if (nullOut >= 0) close(nullOut);
      return err;
    }
  }
  bool terminal = nullIn < 0 && isatty(in);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // SIGTTOU held back, so that the child can take the terminal's foreground
  // before it is its own.
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    if (terminal && foreground) {
      setpgid(0, 0);
      tcsetpgrp(in, getpid());
    } else if (terminal) {
      setsid();
      ioctl(in, TIOCSCTTY, 0);  // refused when the terminal is another session's: runs without
    }
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    // The signals as a program expects them, not as the door set them
    // (SIGPIPE ignored, its own handlers).
    for (int sig = 1; sig < NSIG; ++sig) {
      if (sig == SIGKILL || sig == SIGSTOP) continue;
      signal(sig, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // execvp runs a script without a #! line under the shell.
    execvp(args[0], args.data());
    int err = errno;
    [[maybe_unused]] ssize_t n = write(report[1], &err, sizeof err);
    _exit(127);
  }
  int err = child < 0 ? errno : 0;
  if (child > 0 && terminal && foreground) {
    setpgid(child, child);  // also here: whichever of the two runs first
    tcsetpgrp(in, child);
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  close(report[1]);
  if (child > 0) {
    int childErr = 0;
    ssize_t n;
    while ((n = read(report[0], &childErr, sizeof childErr)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof childErr)) {
      err = childErr;
      while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  close(report[0]);
  if (nullIn >= 0) close(nullIn);
  if (nullOut >= 0) close(nullOut);
  if (err == 0) *pid = child;
  return err;
}

// The terminal's foreground back to this process once the child is done.
void TakeForeground(int fd) {
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(fd, getpgrp());
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

ChildOutcome RunChildProgram(Console* console, const std::vector<std::string>& argv,
                             AfterChild after) {
  FlushQueuedOutput();
  ChildOutcome outcome;
  if (argv.empty() || argv[0].empty()) {
    outcome.dosError = 2;
    return outcome;
  }
  bool terminal = console != nullptr && !console->Headless() && console->InputFd() >= 0;
  int in = terminal ? console->InputFd() : -1;
  int out = terminal ? console->OutputFd() : -1;
  if (out < 0) in = -1;

  if (terminal) console->Suspend();
  // Keys meant for the child (Ctrl-C in the shell) must not end the door.
  struct sigaction ignore {
  }, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  bool foreground = in >= 0 && ForegroundOf(in);
  pid_t pid = -1;
  int rc = Spawn(&pid, argv, in, out, foreground);
  if (rc != 0) {
    outcome.dosError = rc == ENOENT ? MissingProgramError(argv[0]) : DosErrorFor(rc);
  } else {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
      outcome.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      outcome.exitCode = 128 + WTERMSIG(status);
  }
  if (foreground) TakeForeground(in);

  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  // A console left suspended draws nothing more, and its Close leaves the
  // terminal as the child left it.
  bool keep = after == AfterChild::KeepChildScreen && outcome.dosError == 0;
  if (terminal && !keep) console->Resume();
  return outcome;
}

std::string ProgramDirectory() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace host
