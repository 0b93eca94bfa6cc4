#pragma once
// The one way out of the program: the end-of-program chain, then exit.

#include <functional>
#include <string_view>
#include <utility>

namespace host {

// Handlers run newest first, each once, before the process exits. A handler
// may end the program again; the remaining handlers still run.
using ExitHandler = std::function<void()>;
int PushExitHandler(ExitHandler handler);  // returns a token for RemoveExitHandler
void RemoveExitHandler(int token);

// An exit handler for the life of a scope: what to undo if the program ends
// before the scope does. Dismiss() drops it early, once the work is safe.
class ExitHandlerScope {
 public:
  explicit ExitHandlerScope(ExitHandler handler) : token_(PushExitHandler(std::move(handler))) {}
  ~ExitHandlerScope() { Dismiss(); }
  ExitHandlerScope(const ExitHandlerScope&) = delete;
  ExitHandlerScope& operator=(const ExitHandlerScope&) = delete;
  void Dismiss() {
    if (token_ != 0) RemoveExitHandler(token_);
    token_ = 0;
  }

 private:
  int token_ = 0;
};

// Runs the chain, flushes stdio and exits with `code`.
[[noreturn]] void EndProgram(int code);

// A DOS run-time I/O error: the line "Runtime error <n>: <file>" on the
// sysop's console (stderr when there is none), then the reason,
// "<full path>: <reason>", then EndProgram(n). The reason is the system's
// (`systemError`, an errno value, "No space left on device"); without one,
// the errno that the same DOS number last came from (NoteSystemError), else
// what the DOS number means.
[[noreturn]] void RunTimeError(int dosError, std::string_view fileName, int systemError = 0);

// Remembers the errno value a DOS error number was made from, as DOS keeps
// its extended error, so that a report made later still says why.
void NoteSystemError(int dosError, int systemError);

// The reason line of a run-time error, as RunTimeError writes it.
std::string RunTimeErrorReason(int dosError, std::string_view fileName, int systemError);
// While the chain runs for a run-time error: its DOS error number; else 0.
int EndingOnRunTimeError();

// Where RunTimeError and other console-only messages go. The console module
// installs its writer; the default writes to stderr.
using ConsoleLineWriter = std::function<void(std::string_view line)>;
void SetConsoleLineWriter(ConsoleLineWriter writer);
void WriteConsoleLine(std::string_view line);

// Tests replace the final exit: the hook is called with the code after the
// chain ran and must not return (it normally throws ProgramEnded).
struct ProgramEnded {
  int code;
};
using EndHook = std::function<void(int code)>;
void SetEndHook(EndHook hook);

}  // namespace host
