#pragma once
// The setup's keyboard, read the PC way: an ordinary key reads as its
// character code; an extended key reads as 0 and the next read gives its
// scan code.

#include <cstdint>

#include "host/console.h"

namespace setup {

class Keyboard {
 public:
  explicit Keyboard(host::Console& console) : console_(console) {}

  // Blocks until a key is there; the screen is drawn first.
  uint8_t ReadKey();
  // Puts a scan code in front of the keyboard input: the next ReadKey
  // returns it.
  void PutBack(uint8_t scanCode) { pending_ = scanCode; }
  // The BIOS insert state, which the Insert key toggles.
  bool InsertMode() const { return console_.InsertState(); }

  host::Console& Console() { return console_; }

 private:
  host::Console& console_;
  int pending_ = -1;
};

}  // namespace setup
