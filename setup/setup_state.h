#pragma once
// The setup's program-wide state: the console it draws on, the keyboard,
// the screen slots, the configuration record being edited and the main
// menu's state. Made once in main and passed to every screen.

#include <cstdint>
#include <string>
#include <vector>

#include "data/config_record.h"
#include "doorkit/screen_slots.h"
#include "host/console.h"
#include "setup/keyboard.h"

namespace setup {

struct SetupState {
  explicit SetupState(host::Console& localConsole)
      : console(localConsole),
        screen(localConsole.Screen()),
        keys(localConsole),
        slots(localConsole.Screen()) {}

  host::Console& console;
  host::TextScreen& screen;
  Keyboard keys;
  doorkit::ScreenSlots slots;

  data::ConfigRecord config;
  data::ConfigRecord colorEntry;  // the record as it was when the colour screen was entered
  bool colorScreen = false;
  bool saving = false;   // SaveAndEnd is writing PLARK.CFG
  uint8_t menuItem = 1;  // 1..4
  uint8_t lastKey = 0;

  // Where PLSETUP.HLP is looked for, in order, when the current directory
  // has none (beside the setup's own binary, then its installed data
  // directory); empty: nowhere else.
  std::vector<std::string> helpDirectories;
};

}  // namespace setup
