#pragma once
// The kinds of caller's line that DORVIK_COM<n> can name.

#include <termios.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/caller_charset.h"
#include "host/line.h"

namespace host {

// The process's stdin/stdout; a terminal there is put in raw mode.
std::unique_ptr<Line> OpenStdioLine(std::string* error);
// An inherited, connected socket or pipe carrying plain bytes; an inherited
// terminal is a serial line (OpenInheritedSerialLine).
std::unique_ptr<Line> OpenFdLine(int fd, std::string* error);
// An inherited serial device or terminal, raw while the door has it.
std::unique_ptr<Line> OpenInheritedSerialLine(int fd, std::string* error);
// A TCP connection the door opens to a BBS that listens for it (raw bytes).
std::unique_ptr<Line> OpenConnectLine(const std::string& hostName, const std::string& port,
                                      std::string* error);
// An inherited socket still speaking telnet.
std::unique_ptr<Line> OpenTelnetLine(int fd, std::string* error);
// A serial device (or a pseudo-terminal standing in for one), raw at bps.
std::unique_ptr<Line> OpenSerialLine(const std::string& path, uint32_t bps, std::string* error);

// The caller's side of any line: clears that home the cursor, and the
// caller's character set (Auto asks the terminal, before anything else).
std::unique_ptr<Line> OpenCallerLine(std::unique_ptr<Line> inner, Charset charset);

// Raw 8-bit modes: no echo, no signals, no translation, reads of >= 1 byte.
void MakeRawModes(termios& modes);

// The termios speed for a rate in bits per second; 0 when there is none.
unsigned SpeedCode(uint32_t bps);

}  // namespace host
