#pragma once
// The sysop's local screen and keyboard: the text screen drawn on a terminal
// with ncursesw, and terminal keys decoded into the BIOS key ring.

#include <memory>
#include <string>
#include <string_view>

#include "host/key_ring.h"
#include "host/text_screen.h"

namespace host {

class Console {
 public:
  virtual ~Console() = default;
  virtual TextScreen& Screen() = 0;
  virtual KeyRing& Keys() = 0;
  // Reads what the terminal has (without blocking) into the key ring, then
  // tells whether a key waits.
  virtual bool KeyReady() = 0;
  // Removes and returns the next key; blocks until there is one. 0 when
  // headless (no keyboard ever answers) or once SIGHUP came.
  virtual KeyWord ReadKey() = 0;
  // The insert state, toggled by the Insert key (as the BIOS flag byte).
  virtual bool InsertState() const = 0;
  virtual void SetInsertState(bool on) = 0;
  // Draws the screen on the terminal if it changed since the last call.
  virtual void Present() = 0;
  // Readable when terminal input is there; -1 when headless.
  virtual int InputFd() const = 0;
  // Where the terminal is written (for a child program); -1 when headless.
  virtual int OutputFd() const { return -1; }
  // Seconds after which KeyReady() must be asked again although no byte
  // came (the start of an escape sequence waits for the rest); negative when
  // nothing waits.
  virtual double KeyTimeout() const { return -1; }
  virtual bool Headless() const = 0;
  // Hands the terminal to a child program and takes it back afterwards.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // The terminal device path ("" when headless or on stdio).
  virtual std::string DevicePath() const = 0;
  // Leaves the terminal showing the last screen with its modes restored.
  virtual void Close() = 0;
};

enum class ConsoleKind {
  Auto,    // DORVIK_CONSOLE if set, else the stdin/stdout terminal if any
  Device,  // DORVIK_CONSOLE only (remote call), headless when unset
  Headless,
};

std::unique_ptr<Console> OpenConsole(ConsoleKind kind);

// Waiting without spinning: blocks in poll() until the line or the console
// has input, the test clock moves, or `timeoutSeconds` pass (negative: no
// timeout). Presents the console before blocking. Either may be null.
class Line;
void WaitForInput(Line* line, Console* console, double timeoutSeconds);

}  // namespace host
