/*
 * Lays the colour labels and a sample input box over the menu, takes one key and changes the
 * config record in memory. A letter steps its colour and ends the pass, so the new colour shows
 * when the caller draws again. The order of kLabels decides which letter edits which field, and
 * the same entry says where the label stands.
 */
#include "setup/color_screen.h"

#include <string>

#include "setup/windows.h"

namespace setup {

namespace {

struct Label {
  int column, row;
  uint8_t data::ConfigRecord::*field;
  bool background;
};

// In key order A-R; each label sits beside the element its colour paints.
const Label kLabels[18] = {
    {12, 5, &data::ConfigRecord::FrameColor1, false},
    {12, 6, &data::ConfigRecord::FrameColor2, false},
    {12, 7, &data::ConfigRecord::FrameColor4, false},
    {12, 8, &data::ConfigRecord::FrameColor5, false},
    {19, 9, &data::ConfigRecord::ShadeColor, false},
    {30, 5, &data::ConfigRecord::LowerColor, false},
    {35, 5, &data::ConfigRecord::UpperColor, false},
    {41, 5, &data::ConfigRecord::DigitColor, false},
    {31, 8, &data::ConfigRecord::SymbolColor, false},
    {30, 10, &data::ConfigRecord::NormalColor, false},
    {26, 12, &data::ConfigRecord::BarLowerColor, false},
    {50, 12, &data::ConfigRecord::BarUpperColor, false},
    {29, 13, &data::ConfigRecord::BarBackColor, true},
    {15, 18, &data::ConfigRecord::BorderColor, false},
    {20, 20, &data::ConfigRecord::HotkeyColor, false},
    {53, 20, &data::ConfigRecord::HighlightColor, false},
    {40, 18, &data::ConfigRecord::InputColor, false},
    {40, 20, &data::ConfigRecord::InputBackColor, true},
};

// Fixed rather than taken from the config, so the labels keep their look while the colours change.
constexpr uint8_t kLabelAttribute = 15;

}  // namespace

bool StepColor(data::ConfigRecord& config, uint8_t key) {
  if (key < 'A' || key > 'R') return false;
  // The distance from 'A' is the index: 'M' gives 12, the entry of BarBackColor.
  const Label& label = kLabels[key - 'A'];
  // A reference into the record, so the step takes effect at once. Backgrounds run 0-7 and go from
  // 7 to 0; the others run 1-15 and go from 15 to 1, so a step never sets them to 0.
  uint8_t& value = config.*label.field;
  // A value out of range (a hand-made file) joins the cycle at its start.
  if (label.background)
    value = value >= 7 ? 0 : static_cast<uint8_t>(value + 1);
  else
    value = value >= 15 ? 1 : static_cast<uint8_t>(value + 1);
  return true;
}

void ColorScreenPass(SetupState& state) {
  host::TextScreen& s = state.screen;
  data::ConfigRecord& c = state.config;

  SetColor(s, c.InputColor);
  SetBackground(s, c.InputBackColor);
  s.GotoXY(1, 25);
  s.ClearToEndOfLine();
  std::string help = " [Enter] Save  [F1] Help  [Esc] Restore";
  help.resize(79, ' ');  // not 80: the last cell of row 25 would scroll the screen
  WriteClipped(s, help);

  SetColor(s, c.BorderColor);
  WriteAt(s, 19, 18, "\xC9" + std::string(40, '\xCD') + "\xBB");
  WriteAt(s, 19, 19, "\xBA ");
  // This 'A' is only part of the sample; the key A steps FrameColor1.
  WriteKeyLabel(state, 21, 19, c.HotkeyColor, 'A', "Sample Input: ");
  SetColor(s, c.InputColor);
  SetBackground(s, c.InputBackColor);
  WriteClipped(s, "test      ");
  SetColor(s, c.BorderColor);
  WriteClipped(s, "   (");
  SetColor(s, c.HighlightColor);
  WriteClipped(s, "sample");
  SetColor(s, c.BorderColor);
  WriteClipped(s, ") \xBA");
  WriteAt(s, 19, 20, "\xC8" + std::string(40, '\xCD') + "\xBC");

  SetColor(s, kLabelAttribute);
  for (int i = 0; i < 18; ++i) {
    const std::string text{'(', static_cast<char>('a' + i), ')'};
    WriteAt(s, kLabels[i].column, kLabels[i].row, text);
  }

  uint8_t key = UpperKey(GetKeyWithHelp(state, "COLORS"));
  if (StepColor(c, key)) return;
  if (key == 0) {
    // Takes the second byte of an extended key, which the next pass could otherwise mistake for a
    // colour letter.
    state.keys.ReadKey();
  } else if (key == 27) {
    // Puts back the whole record, not just the 18 colours. colorScreen is left as it is, so Esc
    // undoes the changes without leaving the screen.
    c = state.colorEntry;
  } else if (key == 13) {
    state.colorScreen = false;
    for (int row : {18, 19, 20, 25}) {
      s.GotoXY(1, row);
      s.ClearToEndOfLine();
    }
  }
}

}  // namespace setup
