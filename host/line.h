#pragma once
// The caller's line: what the FOSSIL driver was on DOS. COM n is chosen by
// DORVIK_COM<n>: "stdio" (default), "fd:<N>", "telnet:<N>",
// "connect:<host>:<port>" or a serial device path.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace host {

// Asked by Flush each time the caller takes no more output and the write
// has to wait: `progressed` tells whether output went out since it was last
// asked. It returns the seconds the line may wait before asking again, or a
// negative number to give the output up (the line then counts as hung up).
// It may end the program.
using OutputWatch = std::function<double(bool progressed)>;

class Line {
 public:
  virtual ~Line() = default;
  // A received byte is waiting (does not block).
  virtual bool DataReady() = 0;
  // The next received byte; blocks until one arrives. -1 once the line is
  // gone (hang-up), so a caller never blocks on a dead line.
  virtual int ReadChar() = 0;
  // Queues a byte; queued bytes leave in one write at Flush() (or when the
  // queue fills).
  virtual void SendChar(uint8_t ch) = 0;
  // Writes out everything queued; returns when the kernel took it, the line
  // is gone or the watch gave the output up. Without a watch a stalled
  // caller is waited for until SIGHUP.
  virtual void Flush() = 0;
  virtual void SetOutputWatch(OutputWatch watch) { (void)watch; }
  // Lets everything queued go at the latest before the process next blocks
  // (host/queued_output.h); a line without a queue writes at once.
  virtual void FlushSoon() { Flush(); }
  // Carrier detect: false after the peer hung up (or DCD dropped).
  virtual bool Carrier() = 0;
  // DTR: lowering it on a socket or stdio closes the caller's side.
  virtual void SetDtr(bool raise) = 0;
  virtual void SetSpeed(uint32_t bps) = 0;
  // Readable when input (or a hang-up) is there; for the waits.
  virtual int PollFd() const = 0;
  // Restores terminal modes and releases the line (FossilDeinit).
  virtual void Release() = 0;
};

// Opens COM `comNumber` (1-based) as DORVIK_COM<n> says, or as `whenUnset`
// says (same forms) when the variable is not set. Returns null with `error`
// set when the line cannot be opened.
std::unique_ptr<Line> OpenLine(int comNumber, uint32_t bps, std::string* error,
                               std::string_view whenUnset = {});

// True when descriptor `fd` is open and came from the program that started
// this one: the door opens all of its own close-on-exec.
bool InheritedDescriptor(int fd);

}  // namespace host
