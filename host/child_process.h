#pragma once
// Child programs on the sysop's console terminal: the setup started from
// the door, the sysop's shell.

#include <string>
#include <vector>

namespace host {

class Console;

struct ChildOutcome {
  // 0 when the program ran; otherwise why it could not start, as DOS's
  // Exec reports it: 2 not found, 3 path not found, 5 access denied,
  // 8 not enough resources, 11 bad format.
  int dosError = 0;
  // The program's exit code when it ran (128 + the signal that ended it).
  int exitCode = 0;
};

// What the console's terminal shows once the child has ended.
enum class AfterChild {
  Redraw,           // the program's own screen again
  KeepChildScreen,  // the child's last screen, for a program that ends right
                    // after it; still drawn again when the child never started
};

// Runs argv[0] (looked up in PATH when it holds no '/') with argv. Its
// stdin, stdout and stderr are the console's terminal (/dev/null when
// headless), never the caller's line; the terminal is its controlling
// terminal, so that a shell's job control works (it is the terminal's
// foreground job when the terminal is this process's own, else it runs in
// a session of its own); the console is suspended for the run
// and, as `after` says, drawn again after it. Blocks until the child ends.
ChildOutcome RunChildProgram(Console* console, const std::vector<std::string>& argv,
                             AfterChild after = AfterChild::Redraw);

// The directory of this program's own binary, with a trailing '/'
// ("" when it cannot be told).
std::string ProgramDirectory();

}  // namespace host
