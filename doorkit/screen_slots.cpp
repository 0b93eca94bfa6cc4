/*
 * Copies the local screen into numbered slots and puts it back. SaveScreen replaces whatever its
 * slot held, and RestoreScreen takes the copy out, so one save serves one restore. Both check the
 * slot number first and leave a bad one to RangeError, which ends the program.
 */
#include "doorkit/screen_slots.h"

#include <string>

#include "host/exit.h"

namespace doorkit {

ScreenSlots::ScreenSlots(host::TextScreen& screen) : screen_(screen) {}

// The range is tested before the index is used, so a number outside 1 to 10 simply gives false
// here.
bool ScreenSlots::Holds(uint8_t slot) const {
  return slot >= 1 && slot <= kSlots && slots_[slot - 1] != nullptr;
}

void ScreenSlots::RangeError(int column, std::string_view name, uint8_t slot,
                             std::string_view verb) {
  screen_.GotoXY(column, 12);
  screen_.SetAttribute(7);
  std::string message = " ";
  message += name;
  message += " ptr ";
  message += std::to_string(slot);
  message += " out of range, cannot ";
  message += verb;
  message += "! ";
  screen_.Write(message);
  // This must not return: the callers go on to index slots_[slot - 1], which slot 0 would put
  // outside the array.
  host::EndProgram(0);
}

void ScreenSlots::SaveScreen(uint8_t slot) {
  if (slot == 0 || slot > kSlots) RangeError(19, "Save_Screen", slot, "save");
  auto copy = std::make_unique<ScreenCopy>();
  copy->CursorColumn = static_cast<uint8_t>(screen_.CursorX());
  copy->CursorRow = static_cast<uint8_t>(screen_.CursorY());
  copy->TextAttribute = screen_.Attribute();
  // Corners are packed from 0: a window over columns 1-80 and rows 1-23 gives 0x0000 here and
  // 0x164F (row 22, column 79) below.
  copy->WindowUpperLeft =
      static_cast<uint16_t>((screen_.WindowLeft() - 1) | ((screen_.WindowTop() - 1) << 8));
  copy->WindowLowerRight =
      static_cast<uint16_t>((screen_.WindowRight() - 1) | ((screen_.WindowBottom() - 1) << 8));
  copy->Screen = screen_.Video();
  slots_[slot - 1] = std::move(copy);
}

void ScreenSlots::RestoreScreen(uint8_t slot) {
  if (slot == 0 || slot > kSlots) RangeError(18, "Restore_Screen", slot, "restore");
  // The slot is empty from here on; the local pointer frees the copy on return.
  std::unique_ptr<ScreenCopy> copy = std::move(slots_[slot - 1]);
  if (copy == nullptr) return;  // nothing saved there: leave the screen alone
  screen_.SetAttribute(copy->TextAttribute);
  screen_.Video() = copy->Screen;
  // The window first, then the cursor inside it: the cursor comes back to
  // where it was even when the window in force differs from the saved one.
  screen_.SetWindow((copy->WindowUpperLeft & 0xFF) + 1, (copy->WindowUpperLeft >> 8) + 1,
                    (copy->WindowLowerRight & 0xFF) + 1, (copy->WindowLowerRight >> 8) + 1);
  screen_.GotoXY(copy->CursorColumn, copy->CursorRow);
  screen_.Touch();
}

}  // namespace doorkit
