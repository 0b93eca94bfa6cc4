#pragma once
// The pieces the setup's screens are built from: colours, the key reader
// that turns F1 into help, coloured writers, the message box and the
// captioned bottom frame line. Colours come from the configuration record at
// the moment of drawing.

#include <cstdint>
#include <string_view>

#include "host/dos_file.h"
#include "host/text_screen.h"
#include "setup/setup_state.h"

namespace setup {

// Screen save slots of the setup's windows.
constexpr uint8_t kBoothListSlot = 1, kTopicEditorSlot = 2, kResultsSlot = 2, kAnswerEditorSlot = 3,
                  kHelpSlot = 9;

// "In colour X": the whole attribute, X on black. Colours are masked as the
// PC's text attribute takes them (foreground 0-15 plus blink, background 0-7).
void SetColor(host::TextScreen& screen, uint8_t color);
void SetForeground(host::TextScreen& screen, uint8_t color);
void SetBackground(host::TextScreen& screen, uint8_t color);
void FullScreen(host::TextScreen& screen);

// Writes at the cursor in the attribute in force, byte for byte (no control
// characters are acted on), and never past the window's right edge: the
// rest of a text that does not fit is dropped, so nothing wraps or scrolls.
// True when the row's last cell was written: the cursor stays on it, so a
// writer putting a row together from pieces stops there.
bool WriteClipped(host::TextScreen& screen, std::string_view text);
void WriteAt(host::TextScreen& screen, int column, int row, std::string_view text);

// A key upper-cased the way the setup compares letters (a-z only).
inline uint8_t UpperKey(uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<uint8_t>(key - 32) : key;
}

// Reads a key; F1 shows the help topic and reads again. An extended key
// returns 0 and leaves its scan code for the next read.
uint8_t GetKeyWithHelp(SetupState& state, std::string_view topic);

// Each character in UpperColor, LowerColor, DigitColor or SymbolColor.
void WriteClassColoured(SetupState& state, std::string_view text);
// On BarBackColor; letters in BarUpperColor / BarLowerColor, anything else in
// the foreground already in force.
void WriteBarText(SetupState& state, std::string_view text);
// "|N" NormalColor, "|B" BorderColor, "|P" HighlightColor, "|H" HotkeyColor;
// "|" with any other character sets nothing; both are dropped.
void WritePipeText(SetupState& state, std::string_view text);
// A three-row box at rows 10-12, centred on the text; left on the screen.
void ShowErrorBox(SetupState& state, std::string_view title, std::string_view message);
// The bottom line of a 74-column window from column 3 with a caption in it.
void DrawCaptionLine(SetupState& state, std::string_view caption, int row);
// A window's top-left corner at `column`, `row` with its title on the bar's
// colours; BorderColor is in force after it.
void DrawTitleTab(SetupState& state, int column, int row, std::string_view title);
// An item's "K) label": the key in `keyColor`, ") " in BorderColor, the
// label in NormalColor.
void WriteKeyLabel(SetupState& state, int column, int row, uint8_t keyColor, char key,
                   std::string_view label);
// Opens a data file to read; when it cannot, says `message` in an error box,
// waits for a key and puts back the screen saved in `slot`.
bool OpenOrShowMissing(SetupState& state, host::DosFile& file, std::string_view name,
                       size_t recordSize, std::string_view message, uint8_t slot);
// For a data file opened to be changed: one the setup may only read is closed
// and `message` shown in an error box at once, rather than a failure in the
// middle of a deletion, an edit or packing; after a key the screen saved in
// `slot` comes back. False then.
bool WritableOrShow(SetupState& state, host::DosFile& file, std::string_view message, uint8_t slot);
inline constexpr std::string_view kDataNotWritable = "Datafile cannot be written";
inline constexpr std::string_view kAnswersNotWritable = "Answer file cannot be written";

}  // namespace setup
