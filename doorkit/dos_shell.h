#pragma once
// F8: the sysop's command interpreter on the sysop's own console,
// while the caller waits.

#include <cstdint>
#include <string>

namespace doorkit {

class Kit;

// The screen slot that holds the local screen while the shell runs.
constexpr uint8_t ShellScreenSlot = 7;

// The command interpreter: COMSPEC, else SHELL, else /bin/sh.
std::string SysopShellProgram();

// Returns when the command interpreter has ended; when it could not be
// started the local console shows "DOS Error: " and the DOS error number.
void DosShell(Kit& kit);

}  // namespace doorkit
