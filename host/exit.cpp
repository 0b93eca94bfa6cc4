#include "host/exit.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace host {
namespace {

// The end-of-program chain is process state by nature, like DOS's ExitProc.
struct ExitState {
  std::vector<std::pair<int, ExitHandler>> handlers;
  int nextToken = 1;
  ConsoleLineWriter writer;
  EndHook endHook;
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

void RunTimeError(int dosError, std::string_view fileName) {
  WriteConsoleLine("Runtime error " + std::to_string(dosError) + ": " + Printable(fileName));
  EndProgram(dosError);
}

void SetConsoleLineWriter(ConsoleLineWriter writer) { State().writer = std::move(writer); }

void WriteConsoleLine(std::string_view line) {
  ExitState& state = State();
  if (state.writer) {
    state.writer(line);
    return;
  }
  std::fflush(stderr);
  WriteAll(STDERR_FILENO, std::string(line) + "\n");
}

void SetEndHook(EndHook hook) { State().endHook = std::move(hook); }

}  // namespace host
