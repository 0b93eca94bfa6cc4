#pragma once
// The few terminfo capabilities the console reads or changes, kept apart
// because <term.h> defines macros with everyday names (lines, columns ...).

#include <string>

namespace host {

// The current terminal's string capability `name`, "" when it has none.
std::string TerminfoString(const char* name);

// The string with one numeric parameter filled in ("" when absent).
std::string TerminfoParam(const char* name, int value);

// Forgets the alternate-screen strings of the current terminal, so that
// leaving curses keeps what was drawn on the terminal.
void DropAlternateScreen();

}  // namespace host
