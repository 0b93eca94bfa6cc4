#pragma once
// Ten numbered copies of the local screen (cells, cursor, attribute, text
// window), so a window or a child program can cover the screen and the
// screen can be put back exactly. Each program has its own ten.

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "host/text_screen.h"

namespace doorkit {

struct ScreenCopy {
  uint8_t CursorColumn;  // 1-based, inside the saved window
  uint8_t CursorRow;
  uint8_t TextAttribute;
  uint16_t WindowUpperLeft;  // low byte column, high byte row, from 0
  uint16_t WindowLowerRight;
  std::array<uint8_t, host::kVideoBytes> Screen;
};

class ScreenSlots {
 public:
  static constexpr int kSlots = 10;

  explicit ScreenSlots(host::TextScreen& screen);

  // Slot 1..10; any other number writes the range message and ends the
  // program (exit code 0), since it can only be a programming error.
  void SaveScreen(uint8_t slot);
  // Puts the copy back and empties the slot; an empty slot does nothing.
  void RestoreScreen(uint8_t slot);

  bool Holds(uint8_t slot) const;

 private:
  [[noreturn]] void RangeError(int column, std::string_view name, uint8_t slot,
                               std::string_view verb);

  host::TextScreen& screen_;
  std::array<std::unique_ptr<ScreenCopy>, kSlots> slots_;
};

}  // namespace doorkit
