#pragma once
// The door's text output: the colour sequences built from the configuration,
// the tilde codes callers and screens use ("~1".."~F", "~G", "~I", "~~"),
// centring on a row and clearing the work area.

#include <cstdint>
#include <string>
#include <string_view>

namespace data {
struct ConfigRecord;
}

namespace doorkit {
class Kit;
}

namespace door {

// The configuration's colours as ANSI sequences (entries of the kit's
// ColorCodes): foregrounds 0-15, backgrounds 40 + 0-7.
struct ColorSet {
  std::string ShadeColor;
  std::string FrameColor1, FrameColor2, FrameColor3, FrameColor4, FrameColor5;
  std::string NormalColor;
  std::string HighlightColor;
  std::string BorderColor;
  std::string HotkeyColor;
  std::string UpperColor, LowerColor, DigitColor, SymbolColor;
  std::string InputBackColor;  // background sequence
  std::string BarUpperColor, BarLowerColor;
  std::string BarBackColor;  // background sequence
  // The frame colours as numbers, for the title screen's dimmed backgrounds.
  int FrameValue[6] = {0, 0, 0, 0, 0, 0};  // [1]..[5]
  int InputColorValue = 15;
  int InputBackValue = 1;
};

// A value the setup never writes (a foreground above 15, a background above
// 7) is taken modulo the table, so no table is read past its end.
std::string ForegroundCode(int color);
std::string BackgroundCode(int color);
ColorSet BuildColors(const data::ConfigRecord& config);

// "~G" colouring: before each character whose class differs from the one
// before it, that class's sequence (A-Z upper, a-z lower, 0-9 digit, other).
std::string ClassColoured(std::string_view text, const ColorSet& colors);
// The same, for a text then given to ShowText: every "~" comes out as "~~".
std::string ClassColouredForShow(std::string_view text, const ColorSet& colors);

// What ShowText sends for `text`: tilde codes expanded, at most 255 characters.
std::string ExpandCodes(std::string_view text, std::string_view userName, const ColorSet& colors);
// What a text shows without colour, to measure its visible length.
std::string StripCodes(std::string_view text, std::string_view userName);
// Removes escape sequences; ESC [ n C becomes n spaces.
void StripEscapes(std::string& text);
// The column ShowCentered starts a text at.
int CenteredColumn(std::string_view text, std::string_view userName);

class TextOutput {
 public:
  TextOutput(doorkit::Kit& kit, const ColorSet& colors) : kit_(kit), colors_(colors) {}

  void ShowText(std::string_view text);
  void ShowLine(std::string_view text);
  void ShowCentered(std::string_view text, int row);
  void ClearWorkArea();
  // ShowText at a position.
  void ShowAt(int column, int row, std::string_view text);

  const ColorSet& Colors() const { return colors_; }
  doorkit::Kit& Kit() { return kit_; }

 private:
  doorkit::Kit& kit_;
  const ColorSet& colors_;
};

}  // namespace door
