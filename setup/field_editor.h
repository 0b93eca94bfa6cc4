#pragma once
// The setup's in-place field editor and numeric input, and its cursor
// shapes. Both editors work at the cursor, in the attribute in force.

#include <cstdint>
#include <string>
#include <string_view>

#include "host/text_screen.h"
#include "setup/keyboard.h"

namespace setup {

// Cursor shapes by their start and end scan lines, as the video BIOS sets
// them: start above end hides the cursor, a short one sits at the bottom.
void SetCursorLines(host::TextScreen& screen, int start, int end);
inline void ShowCursor(host::TextScreen& screen) { SetCursorLines(screen, 6, 7); }
inline void HideCursor(host::TextScreen& screen) { SetCursorLines(screen, 14, 0); }
inline void InsertCursor(host::TextScreen& screen) { SetCursorLines(screen, 4, 5); }
inline void OvertypeCursor(host::TextScreen& screen) { SetCursorLines(screen, 1, 5); }

// Edits `initial` in a field of `maxLength` columns starting at the cursor
// until Enter; returns the text (at most maxLength characters) and writes a
// line end. Insert or overtype follows the keyboard's insert state; the
// cursor shape is left as the mode set it.
std::string EditField(Keyboard& keys, host::TextScreen& screen, int maxLength,
                      std::string_view initial);

// Shows `initial` at the cursor and takes digits while the number stays at
// most `maxValue`, until Enter. Returns the number, or -1 when the field was
// left empty or Esc was pressed. No line end.
int32_t EditNumber(Keyboard& keys, host::TextScreen& screen, int32_t maxValue, int32_t initial);

}  // namespace setup
