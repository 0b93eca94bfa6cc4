#pragma once
// The sysop's log: one line for each thing a sysop should read later (text
// meant for the console, run-time errors, hang-ups, time-outs, forced
// exits), appended to one file that every node of the door shares.

#include <string>
#include <string_view>

#include "host/clock.h"

namespace host {

// Where the log goes: DORVIK_LOG names the file, "off" none; unset or empty,
// `defaultName` in the current (the door's) directory, in any name case.
void OpenSysopLog(std::string_view defaultName);
// Who the next lines are about, once the drop file told it (a CP437 name).
void SetLogCall(int node, std::string_view caller);
// Appends one line with the time, node and caller. Text with nothing to
// read (a rule, a blank line) is left out; a log that cannot be written is
// passed over.
void LogEvent(std::string_view message);

// One log line, "\n" included: "YYYY-MM-DD HH:MM:SS node N [caller] message".
// `caller` is CP437, `message` UTF-8 (as console lines are).
std::string FormatLogLine(const LocalDateTime& when, int node, std::string_view caller,
                          std::string_view message);
// Text that can no longer drive a terminal: escape sequences left out,
// other control characters (C1 and broken UTF-8 included) shown as '?'.
// `cp437` text is also turned into UTF-8.
std::string LogSafeText(std::string_view text, bool cp437);
// Appends `line` to the file at `path` in one write to the file's end, so
// that lines from many nodes stay whole. False when it could not.
bool AppendLogLine(const std::string& path, std::string_view line);

}  // namespace host
