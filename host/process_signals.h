#pragma once
// Process-wide signal handling for the line and the console: SIGPIPE is
// ignored (a write to a closed line must not kill the door), SIGHUP marks the
// caller as gone, and a fatal signal puts every guarded terminal back into
// the modes it had before it dies.

#include <termios.h>

namespace host {

// Installs the handlers once; later calls do nothing.
void InstallProcessSignals();

// SIGHUP arrived since the start.
bool HangupSignalled();

// Readable once a watched signal (SIGHUP, SIGWINCH) arrived, so a poll()
// wakes; -1 before InstallProcessSignals.
int SignalWakeFd();
void DrainSignalWake();

// SIGWINCH arrived since the last call (and clears the flag).
bool TakeResizeSignal();

// A file this process is writing under a temporary name (PLARK.CF$): a
// fatal signal (SIGTERM, SIGINT, ...) removes it before the process dies.
// Returns a token, -1 when all slots are taken or the path is too long.
int GuardTemporaryFile(const char* path);
void ForgetTemporaryFile(int token);

// Holds off SIGTERM, SIGHUP, SIGINT and SIGQUIT while it lives, so that a
// change of several steps to the data files is finished before the signal
// ends the program. Nests.
class TerminationDeferred {
 public:
  TerminationDeferred();
  ~TerminationDeferred();
  TerminationDeferred(const TerminationDeferred&) = delete;
  TerminationDeferred& operator=(const TerminationDeferred&) = delete;
};

// Remembers `fd`'s current terminal modes so that a fatal signal or the end
// of the process puts them back. Returns a token, -1 when fd is no terminal
// or all slots are taken.
int GuardTerminal(int fd);
// The saved modes (valid while the token is held).
const termios* GuardedModes(int token);
// Puts the saved modes back now and stops guarding.
void RestoreTerminal(int token);
// For the rest of the run, keys on a terminal the door has handed back
// (Ctrl-C, Ctrl-\, Ctrl-Z in cooked mode) no longer stop or kill it.
void IgnoreTerminalKeys();
// Stops guarding without touching the terminal.
void ForgetTerminal(int token);

}  // namespace host
