#include "host/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
    case EACCES: case EPERM: case EISDIR: return kDosAccessDenied;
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

int Spawn(pid_t* pid, const std::vector<std::string>& argv, int in, int out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in >= 0 && out >= 0) {
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // The child starts with the signals as a program expects them, not as the
  // door set them (SIGPIPE ignored, its own handlers).
  sigset_t defaults, none;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int rc = posix_spawnp(pid, args[0], &actions, &attr, args.data(), environ);
  if (rc == ENOEXEC) {
    // A script without a #! line runs under the shell, as execvp does it.
    std::vector<char*> shell{const_cast<char*>("/bin/sh")};
    shell.insert(shell.end(), args.begin(), args.end());
    rc = posix_spawn(pid, "/bin/sh", &actions, &attr, shell.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return rc;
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
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  pid_t pid = -1;
  int rc = Spawn(&pid, argv, in, out);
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
