#include "setup/keyboard.h"

#include "host/exit.h"

namespace setup {

uint8_t Keyboard::ReadKey() {
  if (pending_ >= 0) {
    uint8_t scan = static_cast<uint8_t>(pending_);
    pending_ = -1;
    return scan;
  }
  console_.Present();
  host::KeyWord key = console_.ReadKey();
  // No key and no scan code: the console has no keyboard (headless, or the
  // terminal went away). Nothing more can be asked; leave without saving,
  // which keeps PLARK.CFG as it was.
  if (key == 0) host::EndProgram(0);
  uint8_t ch = static_cast<uint8_t>(key & 0xFF);
  if (ch == 0) pending_ = static_cast<uint8_t>(key >> 8);
  return ch;
}

}  // namespace setup
