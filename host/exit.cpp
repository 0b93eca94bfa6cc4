#include "host/exit.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/caller_streams.h"
#include "host/dos_error.h"
#include "host/dos_file.h"
#include "host/environment.h"
#include "host/sysop_log.h"

namespace host {
namespace {

// The end-of-program chain is process state by nature, like DOS's ExitProc.
struct ExitState {
  std::vector<std::pair<int, ExitHandler>> handlers;
  int nextToken = 1;
  ConsoleLineWriter writer;
  EndHook endHook;
  int lastDosError = 0;
  int lastSystemError = 0;
  int runTimeError = 0;
};

ExitState& State() {
  static ExitState state;
  return state;
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to report to
    done += static_cast<size_t>(n);
  }
}

// A file name may come from outside (a drop-file path); keep control bytes
// off the sysop's terminal.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) out.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
  return out;
}

// For a DOS number no system call stands behind (a short read, a bad number
// in a drop file), the words of the DOS run-time error list.
const char* DosErrorMeaning(int dosError) {
  switch (dosError) {
    case kDosFileNotFound: return "File not found";
    case kDosPathNotFound: return "Path not found";
    case kDosTooManyOpenFiles: return "Too many open files";
    case kDosAccessDenied: return "File access denied";
    case kDosInvalidHandle: return "Invalid file handle";
    case kDosNotEnoughMemory: return "Not enough memory";
    case kDosDiskReadError: return "Disk read error (read past the end of the file)";
    case kDosDiskWriteError: return "Disk write error";
    case kDosFileNotOpen: return "File not open";
    case kDosInvalidNumericFormat: return "Invalid numeric format";
    default: return "I/O error";
  }
}

}  // namespace

int PushExitHandler(ExitHandler handler) {
  ExitState& state = State();
  int token = state.nextToken++;
  state.handlers.emplace_back(token, std::move(handler));
  return token;
}

void RemoveExitHandler(int token) {
  auto& handlers = State().handlers;
  for (auto it = handlers.begin(); it != handlers.end(); ++it) {
    if (it->first == token) {
      handlers.erase(it);
      return;
    }
  }
}

void EndProgram(int code) {
  ExitState& state = State();
  // Each handler leaves the chain before it runs, so one that ends the
  // program again continues the chain instead of running twice.
  while (!state.handlers.empty()) {
    ExitHandler handler = std::move(state.handlers.back().second);
    state.handlers.pop_back();
    if (handler) handler();
  }
  std::fflush(stdout);
  std::fflush(stderr);
  if (state.endHook) state.endHook(code);
  std::exit(code);
}

void NoteSystemError(int dosError, int systemError) {
  State().lastDosError = dosError;
  State().lastSystemError = systemError;
}

std::string RunTimeErrorReason(int dosError, std::string_view fileName, int systemError) {
  std::string path = ResolvePath(fileName);
  if (path.empty() || path[0] != '/') {
    std::string dir = CurrentDirectory();
    if (!dir.empty()) path = dir + (dir.back() == '/' ? "" : "/") + path;
  }
  std::string reason = systemError != 0 ? std::strerror(systemError) : DosErrorMeaning(dosError);
  return Printable(path) + ": " + reason;
}

void RunTimeError(int dosError, std::string_view fileName, int systemError) {
  ExitState& state = State();
  if (systemError == 0 && state.lastDosError == dosError) systemError = state.lastSystemError;
  WriteConsoleLine("Runtime error " + std::to_string(dosError) + ": " + Printable(fileName));
  WriteConsoleLine(RunTimeErrorReason(dosError, fileName, systemError));
  state.runTimeError = dosError;
  EndProgram(dosError);
}

int EndingOnRunTimeError() { return State().runTimeError; }

void SetConsoleLineWriter(ConsoleLineWriter writer) { State().writer = std::move(writer); }

void WriteConsoleLine(std::string_view line) {
  LogEvent(line);
  ExitState& state = State();
  if (state.writer) {
    state.writer(line);
    return;
  }
  if (IsCallersStream(STDERR_FILENO)) return;  // the log has it
  std::fflush(stderr);
  WriteAll(STDERR_FILENO, std::string(line) + "\n");
}

void SetEndHook(EndHook hook) { State().endHook = std::move(hook); }

}  // namespace host
