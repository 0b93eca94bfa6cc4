/*
 * Turns text holding tilde codes into ANSI sequences and sends it to the caller through the kit.
 * BuildColors makes the ColorSet from the configuration; it has to exist before a TextOutput,
 * which keeps only references to it and to the kit. The Show methods lead to ShowText, where
 * ExpandCodes puts colours and the user's name in place of the codes, and the result goes to
 * SendString. Centring works on the unexpanded text instead: StripEscapes and StripCodes reduce a
 * copy to its visible characters, and their number gives the start column.
 */
#include "door/text_output.h"

#include <algorithm>

#include "common/text.h"
#include "data/config_record.h"
#include "doorkit/kit.h"

namespace door {
namespace {

using common::kMaxText;
constexpr char kEsc = '\x1b';
// Holds an escaped "~" while the codes are expanded.
constexpr char kHeldTilde = '\xFF';

void CutToMax(std::string& text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
}

// Expects an upper-cased character. "0" is no colour code, so it gives -1 like any other character
// that is not a hex digit.
int HexValue(char c) {
  if (c >= '1' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The characters that end an escape sequence for "~G" (compared upper-cased).
bool EndsSequenceForClasses(char c) {
  switch (common::UpperChar(c)) {
    case '\x0E':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'F':
    case 'H':
    case 'J':
    case 'K':
    case 'M':
    case 'S':
    case 'U': return true;
    default: return false;
  }
}

// The characters that end an escape sequence for StripEscapes (case counts).
bool EndsSequenceForStrip(char c) {
  switch (c) {
    case '\x0E':
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'J':
    case 'K':
    case 'f':
    case 'k':
    case 'm':
    case 's':
    case 'u': return true;
    default: return false;
  }
}

enum class CharClass { Upper, Lower, Digit, Symbol };

CharClass ClassOf(char c) {
  if (c >= 'A' && c <= 'Z') return CharClass::Upper;
  if (c >= 'a' && c <= 'z') return CharClass::Lower;
  if (common::IsDigit(c)) return CharClass::Digit;
  return CharClass::Symbol;
}

// The result refers into `colors`, so it is good only as long as that set lives.
const std::string& ClassCode(CharClass cls, const ColorSet& colors) {
  switch (cls) {
    case CharClass::Upper: return colors.UpperColor;
    case CharClass::Lower: return colors.LowerColor;
    case CharClass::Digit: return colors.DigitColor;
    case CharClass::Symbol: break;
  }
  return colors.SymbolColor;
}

std::string ClassColouredImpl(std::string_view text, const ColorSet& colors, bool doubleTildes) {
  std::string out;
  bool first = true;
  CharClass previous = CharClass::Symbol;
  for (char c : text) {
    CharClass cls = ClassOf(c);
    // `previous` starts as Symbol, so without `first` a text opening with a symbol would get no
    // colour. "Ab1" comes out as upper code, A, lower code, b, digit code, 1.
    if (first || cls != previous) out += ClassCode(cls, colors);
    first = false;
    previous = cls;
    out += c;
    // The second "~" follows directly, with no colour code between, so ExpandCodes later reads the
    // pair as one literal "~".
    if (doubleTildes && c == '~') out += '~';
  }
  return out;
}

}  // namespace

std::string ForegroundCode(int color) {
  return std::string(doorkit::ColorCodes[static_cast<size_t>(color & 15)]);
}

std::string BackgroundCode(int color) {
  // The background entries start at 40 in the kit's table. A value of 9 is masked to 1 and picks
  // entry 41.
  return std::string(doorkit::ColorCodes[40 + static_cast<size_t>(color & 7)]);
}

ColorSet BuildColors(const data::ConfigRecord& config) {
  ColorSet c;
  c.ShadeColor = ForegroundCode(config.ShadeColor);
  c.FrameColor1 = ForegroundCode(config.FrameColor1);
  c.FrameColor2 = ForegroundCode(config.FrameColor2);
  c.FrameColor3 = ForegroundCode(config.FrameColor3);
  c.FrameColor4 = ForegroundCode(config.FrameColor4);
  c.FrameColor5 = ForegroundCode(config.FrameColor5);
  c.NormalColor = ForegroundCode(config.NormalColor);
  c.HighlightColor = ForegroundCode(config.HighlightColor);
  c.BorderColor = ForegroundCode(config.BorderColor);
  c.HotkeyColor = ForegroundCode(config.HotkeyColor);
  c.UpperColor = ForegroundCode(config.UpperColor);
  c.LowerColor = ForegroundCode(config.LowerColor);
  c.DigitColor = ForegroundCode(config.DigitColor);
  c.SymbolColor = ForegroundCode(config.SymbolColor);
  c.InputBackColor = BackgroundCode(config.InputBackColor);
  c.BarUpperColor = ForegroundCode(config.BarUpperColor);
  c.BarLowerColor = ForegroundCode(config.BarLowerColor);
  c.BarBackColor = BackgroundCode(config.BarBackColor);
  // Masked as in ForegroundCode, so number and sequence name the same colour. The index is the
  // frame number; slot 0 keeps its zero.
  c.FrameValue[1] = config.FrameColor1 & 15;
  c.FrameValue[2] = config.FrameColor2 & 15;
  c.FrameValue[3] = config.FrameColor3 & 15;
  c.FrameValue[4] = config.FrameColor4 & 15;
  c.FrameValue[5] = config.FrameColor5 & 15;
  c.InputColorValue = config.InputColor & 15;
  c.InputBackValue = config.InputBackColor & 7;
  return c;
}

std::string ClassColoured(std::string_view text, const ColorSet& colors) {
  return ClassColouredImpl(text, colors, false);
}

std::string ClassColouredForShow(std::string_view text, const ColorSet& colors) {
  return ClassColouredImpl(text, colors, true);
}

std::string ExpandCodes(std::string_view input, std::string_view userName, const ColorSet& colors) {
  std::string text(input.substr(0, kMaxText));
  // Character FF marks held tildes below, so one already in the input becomes a space first.
  // Otherwise it would come out as "~" at the end.
  std::replace(text.begin(), text.end(), kHeldTilde, ' ');

  bool classColouring = false;
  size_t scan = 0;
  for (;;) {
    size_t p = text.find('~', scan);
    if (p == std::string::npos) break;
    text.erase(p, 1);
    scan = p;
    if (p >= text.size()) break;  // a lone "~" at the very end is dropped
    char code = common::UpperChar(text[p]);
    int hex = HexValue(code);
    // HexValue gives -1 for "0", so "~0" goes to the last branch and vanishes like an unknown
    // code.
    if (hex > 0) {
      text.erase(p, 1);
      std::string seq = ForegroundCode(hex);
      text.insert(p, seq);
      scan = p + seq.size();
    } else if (code == 'G') {
      text.erase(p, 1);
      // Only a flag is set here: wherever "~G" stands, the whole text is class coloured once the
      // other codes are expanded.
      classColouring = true;
    } else if (code == 'I') {
      text.erase(p, 1);
      text.insert(p, userName);
      scan = p + userName.size();  // tildes in the name are not codes
    } else if (code == '~') {
      text[p] = kHeldTilde;
      scan = p + 1;
    } else {
      text.erase(p, 1);
    }
    CutToMax(text);
    // An insertion can carry `scan` past the cut. With "~I" at 250 in a full text and a name of 10
    // characters, `scan` becomes 260 and is brought back to 255.
    scan = std::min(scan, text.size());
  }
  std::replace(text.begin(), text.end(), kHeldTilde, '~');

  if (!classColouring) return text;

  // Class colouring replaces other colours, so escape sequences are taken out first, those just
  // inserted for "~1" to "~F" included. A sequence that is never closed runs to the end of the
  // text and takes the rest with it.
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kEsc) {
      plain += text[i];
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && !EndsSequenceForClasses(text[end])) ++end;
    i = end;  // the closing character goes with the sequence
  }
  std::string out = ClassColoured(plain, colors);
  // The colour codes lengthen the text again, so the limit is applied a second time.
  CutToMax(out);
  return out;
}

std::string StripCodes(std::string_view text, std::string_view userName) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '~') {
      if (i + 1 >= text.size()) break;
      char next = text[++i];
      if (next == '~')
        out += '~';
      else if (next == 'I')
        out += userName;
      continue;
    }
    // ExpandCodes turns this character into a space too, so it counts as one column.
    out += (c == kHeldTilde) ? ' ' : c;
  }
  CutToMax(out);
  return out;
}

void StripEscapes(std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != kEsc) {
      out += text[i++];
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && !EndsSequenceForStrip(text[end])) ++end;
    if (end < text.size() && text[end] == 'C' && end >= i + 2 && text[i + 1] == '[') {
      std::string_view digits(text.data() + i + 2, end - i - 2);
      bool allDigits =
          !digits.empty() && digits.size() <= 3 &&
          std::all_of(digits.begin(), digits.end(), [](char d) { return common::IsDigit(d); });
      // Cursor-right shows as blank columns, so it has to count in the width: "ab", ESC[3C, "cd"
      // becomes "ab", three spaces, "cd". No number means 1. At most three digits are accepted,
      // which bounds the spaces at 999; other parameters add nothing.
      if (allDigits || digits.empty()) {
        int n = digits.empty() ? 1 : std::stoi(std::string(digits));
        out.append(static_cast<size_t>(n), ' ');
      }
    }
    i = end + 1;
  }
  CutToMax(out);
  text = out;
}

int CenteredColumn(std::string_view text, std::string_view userName) {
  std::string copy(text);
  StripEscapes(copy);
  std::string measured = StripCodes(copy, userName);
  // Half the visible length is taken from column 40: 10 characters start at 35. From 78 characters
  // on the result would be 1 or less, and it is held at 1.
  int column = 40 - static_cast<int>(measured.size() / 2);
  return std::max(column, 1);
}

void TextOutput::ShowText(std::string_view text) {
  kit_.SendString(ExpandCodes(text, kit_.Info.UserName, colors_));
}

void TextOutput::ShowLine(std::string_view text) {
  ShowText(text);
  // The line end is sent apart from the text, so the cut to the maximum length cannot remove it.
  kit_.SendLine("");
}

void TextOutput::ShowCentered(std::string_view text, int row) {
  // The column is measured on the text with its codes still in it, because ShowText expands them
  // only afterwards.
  kit_.MoveCursor(CenteredColumn(text, kit_.Info.UserName), row);
  ShowText(text);
}

void TextOutput::ClearWorkArea() {
  // Attributes go back to normal first, as a terminal may fill erased cells with the current
  // background. Rows 9 to 20 are then cleared, and the cursor is left at the top of the area for
  // the next text.
  ShowText("\x1b[0m");
  for (int row = 9; row <= 20; ++row) {
    kit_.MoveCursor(1, row);
    kit_.ClearToEol();
  }
  kit_.MoveCursor(1, 9);
}

void TextOutput::ShowAt(int column, int row, std::string_view text) {
  kit_.MoveCursor(column, row);
  ShowText(text);
}

}  // namespace door
