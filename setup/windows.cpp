/*
 * The drawing and key helpers the setup's screens share. Colours are set on the screen's current
 * attribute, and the text helpers here end in WriteClipped, which stores characters with that
 * attribute and moves the cursor along. Most of them leave a colour and a cursor position behind
 * that the caller builds on, so the order of calls matters. The two file checks at the end add an
 * error box and put the saved screen back on failure.
 */
#include "setup/windows.h"

#include <algorithm>
#include <string>

#include "host/exit.h"
#include "setup/help_viewer.h"

namespace setup {

// Keeps the foreground and the blink bit and sets the background to black: 0x1E becomes 0x0E. A
// background therefore has to be set after this call, not before.
void SetColor(host::TextScreen& screen, uint8_t color) {
  screen.SetAttribute(static_cast<uint8_t>(color & 0x8F));
}

// Unlike SetColor, this leaves the background as it is.
void SetForeground(host::TextScreen& screen, uint8_t color) {
  screen.SetAttribute(static_cast<uint8_t>((screen.Attribute() & 0x70) | (color & 0x8F)));
}

// Only the low three bits count, moved to bits 4-6: colour 4 becomes 0x40. The foreground and
// blink bit stay.
void SetBackground(host::TextScreen& screen, uint8_t color) {
  screen.SetAttribute(static_cast<uint8_t>((screen.Attribute() & 0x8F) | ((color & 7) << 4)));
}

// GotoXY counts from the window's corner, so screens call this before they draw at absolute
// positions.
void FullScreen(host::TextScreen& screen) {
  screen.SetWindow(1, 1, host::kScreenColumns, host::kScreenRows);
}

// Stores straight into the video cells, so text neither wraps nor scrolls, and control codes land
// as plain characters. True means the row's last cell was written and the rest dropped; the cursor
// stays there, so a further call would overwrite that cell.
bool WriteClipped(host::TextScreen& screen, std::string_view text) {
  int width = screen.WindowRight() - screen.WindowLeft() + 1;
  int row = screen.WindowTop() + screen.CursorY() - 1;
  for (char c : text) {
    int x = screen.CursorX();
    int column = screen.WindowLeft() + x - 1;
    // Two bytes a cell, the character and then its attribute. On an 80-column screen row 2, column
    // 3 is at (80 + 2) * 2 = 164.
    size_t cell = static_cast<size_t>(((row - 1) * host::kScreenColumns + column - 1) * 2);
    screen.Video()[cell] = static_cast<uint8_t>(c);
    screen.Video()[cell + 1] = screen.Attribute();
    screen.Touch();
    if (x == width) return true;  // the last cell of the row; the cursor stays on it
    screen.GotoXY(x + 1, screen.CursorY());
  }
  return false;
}

void WriteAt(host::TextScreen& screen, int column, int row, std::string_view text) {
  screen.GotoXY(column, row);
  WriteClipped(screen, text);
}

// Shows the topic's help for F1 and then waits again, so callers do not see that key. Another
// extended key gives 0 with its scan code put back; the caller has to fetch it with ReadKey, or it
// will arrive later as a character.
uint8_t GetKeyWithHelp(SetupState& state, std::string_view topic) {
  for (;;) {
    uint8_t key = state.keys.ReadKey();
    if (key != 0) return key;
    uint8_t scan = state.keys.ReadKey();
    if (scan == host::scan::F1) {
      ShowHelp(state, topic);
      continue;
    }
    state.keys.PutBack(scan);
    return 0;
  }
}

void WriteClassColoured(SetupState& state, std::string_view text) {
  const data::ConfigRecord& c = state.config;
  for (char ch : text) {
    if (ch >= 'A' && ch <= 'Z')
      SetColor(state.screen, c.UpperColor);
    else if (ch >= 'a' && ch <= 'z')
      SetColor(state.screen, c.LowerColor);
    else if (ch >= '0' && ch <= '9')
      SetColor(state.screen, c.DigitColor);
    else
      SetColor(state.screen, c.SymbolColor);
    WriteClipped(state.screen, std::string_view(&ch, 1));
  }
}

// Characters that are not letters keep the colour of the letter before them, and a leading blank
// keeps the foreground set before the call. SetForeground is used because SetColor would clear the
// bar's background.
void WriteBarText(SetupState& state, std::string_view text) {
  SetBackground(state.screen, state.config.BarBackColor);
  for (char ch : text) {
    if (ch >= 'A' && ch <= 'Z')
      SetForeground(state.screen, state.config.BarUpperColor);
    else if (ch >= 'a' && ch <= 'z')
      SetForeground(state.screen, state.config.BarLowerColor);
    WriteClipped(state.screen, std::string_view(&ch, 1));
  }
}

// Writes up to the next '|', takes the letter after it as a colour code and goes on behind it. An
// unknown code is dropped with its bar, so text that may hold '|' must go through WriteClipped.
// Each known code also resets the background to black.
void WritePipeText(SetupState& state, std::string_view text) {
  // Once the row's last cell is written the rest of the text is dropped; the
  // codes still set their colours, so the attribute ends as the text says.
  bool full = false;
  for (;;) {
    size_t bar = text.find('|');
    if (!full) full = WriteClipped(state.screen, text.substr(0, bar));
    if (bar == std::string_view::npos) return;
    if (bar + 1 < text.size()) {
      switch (text[bar + 1]) {
        case 'N': SetColor(state.screen, state.config.NormalColor); break;
        case 'B': SetColor(state.screen, state.config.BorderColor); break;
        case 'P': SetColor(state.screen, state.config.HighlightColor); break;
        case 'H': SetColor(state.screen, state.config.HotkeyColor); break;
        default: break;
      }
    }
    // Clamped because a '|' may be the last character, and removing more than the view holds is
    // undefined.
    text.remove_prefix(std::min(text.size(), bar + 2));
  }
}

// All three rows come out w + 2 wide. For "Error" and "No datafile available" (21 characters) w is
// 23, left is 28 and the title rule is 13: 3 + 7 + 1 + 13 + 1 = 25. It neither saves the screen
// nor waits for a key; the caller does both.
void ShowErrorBox(SetupState& state, std::string_view title, std::string_view message) {
  host::TextScreen& s = state.screen;
  const data::ConfigRecord& c = state.config;
  FullScreen(s);
  int w = static_cast<int>(std::max(title.size(), message.size())) + 2;
  int left = 39 - w / 2;
  int titleRule = std::max(0, w - static_cast<int>(title.size()) - 5);
  // Strings here start as std::string and are appended to: GCC 12 at -O3
  // reports a false overlap (-Wrestrict) for a literal + std::string.
  DrawTitleTab(state, left, 10, std::string(" ").append(title) + " ");
  WriteClipped(s, std::string("\xC6").append(static_cast<size_t>(titleRule), '\xCD') + "\xBB");
  WriteAt(s, left, 11, "\xBA ");
  SetColor(s, c.NormalColor);
  WriteClipped(s, message);
  SetColor(s, c.BorderColor);
  WriteClipped(s, " \xBA");
  WriteAt(s, left, 12,
          std::string("\xC8").append(static_cast<size_t>(std::max(0, w - 10)), '\xCD') + "[");
  SetColor(s, c.HighlightColor);
  WriteClipped(s, "F1=Help");
  SetColor(s, c.BorderColor);
  WriteClipped(s, "]\xCD\xBC");
}

// The rule shrinks as the caption grows, so the line fills columns 3-76 for captions of up to 66
// characters; "Enter to Edit" gets a rule of 53.
void DrawCaptionLine(SetupState& state, std::string_view caption, int row) {
  host::TextScreen& s = state.screen;
  const data::ConfigRecord& c = state.config;
  int rule = std::max(0, 66 - static_cast<int>(caption.size()));
  SetColor(s, c.BorderColor);
  WriteAt(s, 3, row, "\xC8\xCD" + std::string(static_cast<size_t>(rule), '\xCD') + "\xB5");
  SetColor(s, c.BarLowerColor);
  SetBackground(s, c.BarBackColor);
  WriteClipped(s, std::string(" ").append(caption) + " ");
  SetColor(s, c.BorderColor);
  WriteClipped(s, "\xC6\xCD\xBC");
}

// Leaves the cursor behind the title and the border colour set, so the caller can go straight on
// with the rest of the top line.
void DrawTitleTab(SetupState& state, int column, int row, std::string_view title) {
  host::TextScreen& s = state.screen;
  const data::ConfigRecord& c = state.config;
  SetColor(s, c.BorderColor);
  WriteAt(s, column, row, "\xC9\xCD\xB5");
  SetColor(s, c.BarLowerColor);
  SetBackground(s, c.BarBackColor);
  WriteClipped(s, title);
  SetColor(s, c.BorderColor);
}

// The cursor ends behind the label, where a value can follow.
void WriteKeyLabel(SetupState& state, int column, int row, uint8_t keyColor, char key,
                   std::string_view label) {
  host::TextScreen& s = state.screen;
  const data::ConfigRecord& c = state.config;
  SetColor(s, keyColor);
  WriteAt(s, column, row, std::string(1, key));
  SetColor(s, c.BorderColor);
  WriteClipped(s, ") ");
  SetColor(s, c.NormalColor);
  WriteClipped(s, label);
}

// The slot must have been saved before the call: after the box has had its key, the screen comes
// back from it and the caller has only to return.
bool OpenOrShowMissing(SetupState& state, host::DosFile& file, std::string_view name,
                       size_t recordSize, std::string_view message, uint8_t slot) {
  if (file.TryOpen(name, host::DosFile::Mode::Reset, recordSize) == 0) return true;
  FullScreen(state.screen);
  ShowErrorBox(state, "Error", message);
  GetKeyWithHelp(state, "MISSING");
  state.slots.RestoreScreen(slot);
  return false;
}

// A file that is not open counts as fine here, so true does not prove that it can be used. On
// failure the file is closed before the box waits for a key.
bool WritableOrShow(SetupState& state, host::DosFile& file, std::string_view message,
                    uint8_t slot) {
  if (!file.IsOpen() || file.IsWritable()) return true;
  file.Close();
  FullScreen(state.screen);
  ShowErrorBox(state, "Error", message);
  GetKeyWithHelp(state, "MISSING");
  state.slots.RestoreScreen(slot);
  return false;
}

}  // namespace setup
