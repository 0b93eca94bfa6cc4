/*
 * Draws a box with one switch and four numbers and changes them in the config record in memory.
 * The loop redraws the values, waits for a key and acts on it, so a change shows on the next turn.
 * Numbers are driven by kNumbers: its key picks the row, the limit and, through Value and Store,
 * the record's field. Changes take effect as they are made, and Esc leaves them in place just as
 * Enter does.
 */
#include "setup/general_options.h"

#include <algorithm>
#include <string>

#include "common/text.h"
#include "setup/field_editor.h"
#include "setup/windows.h"

namespace setup {

namespace {

struct NumberField {
  char key;
  int row;
  const char* label;
  int32_t max;
  int width;
};

// The cell after the "[" that DrawLine writes. The labels all have 18 characters, which keeps this
// column right for the four numbers; a label of another length would need its own.
constexpr int kValueColumn = 43;

std::string Shown(int32_t value, int width) {
  return common::PadRight(common::NumberToText(value), width);
}

void DrawLine(SetupState& state, char key, int row, const char* label, const std::string& value) {
  host::TextScreen& s = state.screen;
  const data::ConfigRecord& c = state.config;
  WriteKeyLabel(state, 21, row, c.HotkeyColor, key, label);
  SetColor(s, c.BorderColor);
  WriteClipped(s, "[");
  SetColor(s, c.HighlightColor);
  WriteClipped(s, value);
  SetColor(s, c.BorderColor);
  WriteClipped(s, "]");
}

// Value and Store must agree on the keys. 'E' has no case of its own and falls to the default in
// both, so a new key needs a case in each.
int32_t Value(const data::ConfigRecord& c, char key) {
  switch (key) {
    case 'B': return c.MaxBooths;
    case 'C': return c.MaxAnswers;
    case 'D': return c.InactivityDays;
    default: return c.MinSecToAdd;
  }
}

// The casts lose nothing as long as the limits in kNumbers fit the fields: 10008 in int16_t, 64 in
// uint8_t, 65535 in uint16_t.
void Store(data::ConfigRecord& c, char key, int32_t value) {
  switch (key) {
    case 'B': c.MaxBooths = static_cast<int16_t>(value); break;
    case 'C': c.MaxAnswers = static_cast<uint8_t>(value); break;
    case 'D': c.InactivityDays = static_cast<uint8_t>(value); break;
    default: c.MinSecToAdd = static_cast<uint16_t>(value); break;
  }
}

constexpr NumberField kNumbers[] = {
    {'B', 20, "Max # of Booths : ", 10008, 5},
    {'C', 21, "Max # of Answers: ", 64, 5},
    {'D', 22, "Inactivity Days : ", 64, 3},
    {'E', 23, "Min. Sec. to Add: ", 65535, 5},
};

}  // namespace

void GeneralOptions(SetupState& state) {
  host::TextScreen& s = state.screen;
  data::ConfigRecord& c = state.config;
  SetColor(s, c.BorderColor);
  WriteAt(s, 19, 18, "\xC9" + std::string(40, '\xCD') + "\xBB");
  for (int row = 19; row <= 23; ++row) WriteAt(s, 19, row, "\xBA" + std::string(40, ' ') + "\xBA");
  // 30 bars, "[F1=Help]" and one more bar fill the same 40 inner cells as the top edge.
  WriteAt(s, 19, 24, "\xC8" + std::string(30, '\xCD') + "[");
  SetColor(s, c.HighlightColor);
  WriteClipped(s, "F1=Help");
  SetColor(s, c.BorderColor);
  WriteClipped(s, "]\xCD\xBC");

  for (;;) {
    // "ON " is padded to the length of "OFF", so the closing bracket does not move.
    DrawLine(state, 'A', 19, "Profanity Filter: ", c.ProfanityFilter != 0 ? "ON " : "OFF");
    for (const NumberField& f : kNumbers)
      DrawLine(state, f.key, f.row, f.label, Shown(Value(c, f.key), f.width));

    uint8_t key = UpperKey(GetKeyWithHelp(state, "GENOPT"));
    if (key == 'A') c.ProfanityFilter = c.ProfanityFilter == 0 ? 1 : 0;
    for (const NumberField& f : kNumbers) {
      if (key != static_cast<uint8_t>(f.key)) continue;
      s.GotoXY(kValueColumn, f.row);
      SetColor(s, c.InputColor);
      SetBackground(s, c.InputBackColor);
      WriteClipped(s, std::string(static_cast<size_t>(f.width), ' '));
      s.GotoXY(kValueColumn, f.row);
      int32_t typed = EditNumber(state.keys, s, f.max, Value(c, f.key));
      // Nothing typed (all digits gone, or Esc) keeps the old value; a value
      // read from a hand-made file above the range is brought into it.
      Store(c, f.key, std::clamp(typed < 0 ? Value(c, f.key) : typed, 0, f.max));
      // EditNumber leaves the cursor visible and the input background in force; both are undone
      // before the rows are drawn again.
      SetBackground(s, 0);
      HideCursor(s);
    }
    if (key == 0) state.keys.ReadKey();  // extended keys do nothing here
    // `key` is still the menu letter after a number was edited, so the Enter or Esc that ended the
    // number does not close the window.
    if (key == 27 || key == 13) break;
  }

  SetColor(s, c.NormalColor);
  for (int row = 18; row <= 24; ++row) {
    s.GotoXY(1, row);
    s.ClearToEndOfLine();
  }
}

}  // namespace setup
