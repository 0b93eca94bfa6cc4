#pragma once
// The kinds of sysop console OpenConsole chooses from.

#include <memory>
#include <string>
#include <string_view>

#include "host/console.h"

namespace host {

std::unique_ptr<Console> OpenHeadlessConsole();

// The screen drawn with ncursesw on a terminal: `inFd`/`outFd` are the
// terminal (taken over and closed at Close when `ownFds`), `devicePath` ""
// for the process's own stdin/stdout. Null when curses cannot run on it.
std::unique_ptr<Console> OpenTerminalConsole(int inFd, int outFd, bool ownFds,
                                             const std::string& devicePath, std::string* error);

// Console-only lines when there is no screen to put them on.
void WriteLineToStderr(std::string_view line);

}  // namespace host
