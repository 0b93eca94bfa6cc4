#pragma once
// The one way out of the program: the end-of-program chain, then exit.

#include <functional>
#include <string_view>

namespace host {

// Handlers run newest first, each once, before the process exits. A handler
// may end the program again; the remaining handlers still run.
using ExitHandler = std::function<void()>;
int PushExitHandler(ExitHandler handler);   // returns a token for RemoveExitHandler
void RemoveExitHandler(int token);

// Runs the chain, flushes stdio and exits with `code`.
[[noreturn]] void EndProgram(int code);

// A DOS run-time I/O error: one line "Runtime error <n>: <file>" on the
// sysop's console (stderr when there is none), then EndProgram(n).
[[noreturn]] void RunTimeError(int dosError, std::string_view fileName);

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
