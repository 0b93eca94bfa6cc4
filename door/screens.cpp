/*
 * Composes full screens for an 80-column colour terminal from colour codes, cursor sequences and
 * PC line-drawing characters, and sends them through TextOutput. The boxes are built from strings
 * whose visible widths must add up row by row; colour codes take no column and are left out of
 * those sums. The title's name is instead worked out cell by cell from a pixel table and passes
 * through a buffer that splits long output. Each screen clears the display first and so depends on
 * nothing drawn before it; only the help waits for a key.
 */
#include "door/screens.h"

#include <array>
#include <string>
#include <string_view>

#include "common/text.h"
#include "door/door_app.h"
#include "door/text_output.h"
#include "doorkit/escape_sequence.h"
#include "doorkit/kit.h"

namespace door {
namespace {

constexpr std::string_view kReset = "\x1b[0m";

// A negative count would become a huge size and throw, so callers must keep their width sums at
// zero or more.
std::string Rep(int count, char c) { return std::string(static_cast<size_t>(count), c); }

// Shading blocks, full to light from the outside in: n of them on the left
// side of a box, mirrored on the right.
std::string ShadeLeft(int n) { return std::string("\xDB\xB2\xB1\xB0").substr(4 - n); }
// n runs from 0 to 4; above that ShadeLeft's start, 4 - n, goes negative and substr throws.
std::string ShadeRight(int n) { return std::string("\xB0\xB1\xB2\xDB").substr(0, n); }

// A border piece from a corner inwards: "\xC4\xC4" in FrameColor2, 4, 5.
std::string SegmentsIn(const ColorSet& c) {
  // Six visible characters, as in SegmentsOut; the box widths below count on that.
  return c.FrameColor2 + "\xC4\xC4" + c.FrameColor4 + "\xC4\xC4" + c.FrameColor5 + "\xC4\xC4";
}
std::string SegmentsOut(const ColorSet& c) {
  return c.FrameColor5 + "\xC4\xC4" + c.FrameColor4 + "\xC4\xC4" + c.FrameColor2 + "\xC4\xC4";
}

// `text` centred in `width` columns with title colouring; the spaces count.
std::string CentredTitle(std::string_view text, int width, const ColorSet& c) {
  // The length is taken before colouring, so `text` must hold no colour codes and be no longer
  // than `width`. An odd space goes to the right: 14 characters in 37 columns leave 23, split 11
  // and 12.
  int len = static_cast<int>(text.size());
  int left = (width - len) / 2;
  int right = width - len - left;
  return Rep(left, ' ') + ClassColouredForShow(text, c) + Rep(right, ' ');
}

// ---- Title screen ----------------------------------------------------------

// The name in 5 x 14 half-row pixels per letter, drawn on rows 7-13.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHalfRows = 14;
using Glyph = std::array<std::string_view, kGlyphHalfRows>;

// One string per half row, top to bottom; strings 0 and 1 share the first text row, 2 and 3 the
// second, and so on.
constexpr Glyph kP = {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####.",
                      "#....", "#....", "#....", "#....", "#....", "#....", "#...."};
constexpr Glyph kO = {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#",
                      "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."};
constexpr Glyph kL = {"#....", "#....", "#....", "#....", "#....", "#....", "#....",
                      "#....", "#....", "#....", "#....", "#....", "#....", "#####"};
constexpr Glyph kA = {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#",
                      "#####", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#"};
constexpr Glyph kR = {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####.",
                      "#.#..", "#.#..", "#..#.", "#..#.", "#...#", "#...#", "#...#"};
constexpr Glyph kK = {"#...#", "#...#", "#..#.", "#..#.", "#.#..", "#.#..", "##...",
                      "##...", "#.#..", "#.#..", "#..#.", "#..#.", "#...#", "#...#"};
constexpr std::array<const Glyph*, 7> kName = {&kP, &kO, &kL, &kL, &kA, &kR, &kK};

constexpr int kTitleLeft = 17;
constexpr int kTitleTop = 7;
// The 7 and the 6 follow the number of letters in kName: 7 x 5 + 6 = 41 columns, 17 to 57 on the
// screen.
constexpr int kNameWidth = 7 * kGlyphWidth + 6;  // one column between letters

// The frame colour step (1-5) of each half row, top to bottom.
constexpr std::array<int, kGlyphHalfRows> kHalfRowStep = {1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5};

bool PixelOn(int column, int halfRow) {
  // Each letter owns six columns, the sixth being the gap. Column 17 is letter 2 with x 5, so
  // blank; column 18 starts letter 3.
  int letter = column / (kGlyphWidth + 1);
  int x = column % (kGlyphWidth + 1);
  if (x == kGlyphWidth) return false;
  return (*kName[static_cast<size_t>(letter)])[static_cast<size_t>(halfRow)]
                                              [static_cast<size_t>(x)] == '#';
}

// A frame colour as a background: the bright colours have none, so the dark
// one of the pair stands in.
int Dimmed(int color) { return color < 8 ? color : color - 8; }

// ShowText calls of at most 255 characters: where a call ends in mid-drawing
// it saves the cursor, and the next one begins by restoring it.
class Drawing {
 public:
  explicit Drawing(TextOutput& out) : out_(out) {}
  void Add(std::string_view piece) {
    // Room for the save sequence is held back, so the text sent still fits the limit with it
    // added. Pieces are never cut, which keeps escape sequences whole, but a single piece must
    // itself leave room for the restore and save sequences: 255 - 3 - 3 = 249 characters.
    if (buffer_.size() + piece.size() + kSave.size() > kMaxShowText) {
      out_.ShowText(buffer_ + std::string(kSave));
      buffer_ = kRestore;
    }
    buffer_ += piece;
  }
  // Has to be called after the last Add: nothing else sends the remainder. No cursor save is
  // added, as the drawing ends here.
  void Finish() {
    out_.ShowText(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr size_t kMaxShowText = 255;
  static constexpr std::string_view kSave = "\x1b[s";
  static constexpr std::string_view kRestore = "\x1b[u";
  TextOutput& out_;
  std::string buffer_;
};

// One text row of the name: each cell a block, an upper or lower half block,
// or an upper half block on a dimmed background where the two halves differ
// in colour (such a run ends with "\e[40m").
void DrawNameRow(Drawing& drawing, int textRow, const ColorSet& c) {
  // -1 matches no colour, so the first drawn cell of each row sends its own code and nothing is
  // assumed from the row before.
  int curFg = -1, curBg = -1;
  bool onBackground = false;
  // Goes back to a black background only if one was set. The foreground is remembered, so a blank
  // between two cells of one colour costs no new code.
  auto endRun = [&](std::string& piece) {
    if (onBackground) piece += "\x1b[40m";
    onBackground = false;
    curBg = -1;
  };
  for (int column = 0; column < kNameWidth; ++column) {
    std::string piece;
    // Text row 2 covers half rows 4 and 5, whose steps are 2 and 3, so its cells may need two
    // colours. Row 5, with steps 4 and 5, is the other such row; the rest have one step
    // throughout.
    int top = 2 * textRow, bottom = top + 1;
    bool topOn = PixelOn(column, top), bottomOn = PixelOn(column, bottom);
    int topColor = c.FrameValue[kHalfRowStep[static_cast<size_t>(top)]];
    int bottomColor = c.FrameValue[kHalfRowStep[static_cast<size_t>(bottom)]];
    if (!topOn && !bottomOn) {
      // The background must be closed before the space, or the gap would be filled with colour.
      endRun(piece);
      drawing.Add(piece + " ");
      continue;
    }
    char ch;
    int fg, bg = -1;
    if (topOn && bottomOn) {
      if (topColor == bottomColor) {
        ch = '\xDB';
        fg = topColor;
      } else {
        // The character's foreground paints the upper half and the background the lower, the only
        // way to get two colours into one cell.
        ch = '\xDF';
        fg = topColor;
        bg = Dimmed(bottomColor);
      }
    } else if (topOn) {
      ch = '\xDF';
      fg = topColor;
    } else {
      ch = '\xDC';
      fg = bottomColor;
    }
    // Codes are sent only on a change. They join the cell's character in one piece, so a split by
    // Drawing falls between cells, never between a colour and its block.
    if (fg != curFg || bg != curBg) {
      endRun(piece);
      piece += ForegroundCode(fg);
      if (bg >= 0) {
        piece += BackgroundCode(bg);
        onBackground = true;
      }
      curFg = fg;
      curBg = bg;
    }
    piece += ch;
    drawing.Add(piece);
  }
  // Closes a background that reaches the row's end; the next row starts with fresh state and would
  // not know to switch it off.
  std::string last;
  endRun(last);
  drawing.Add(last);
}

// ---- Main menu screen --------------------------------------------------------

struct MenuRow {
  std::string_view text;  // the item's plain text, spaces included
  int shade;              // shading blocks at each side
};
constexpr std::array<MenuRow, 4> kMenuRows = {{{" Vote on Existing Topics ", 1},
                                               {" View Vote Results ", 2},
                                               {" Enter New Topic ", 3},
                                               {" Return to BBS ", 4}}};
constexpr int kItemBoxWidth = 33;  // columns 26-58

}  // namespace

void ShowTitleScreen(TextOutput& out) {
  const ColorSet& c = out.Colors();
  constexpr int kTextRows = kGlyphHalfRows / 2;
  Drawing drawing(out);
  drawing.Add(std::string(kReset) + "\x1b[2J\x1b[" + common::NumberToText(kTitleTop) + ";" +
              common::NumberToText(kTitleLeft) + "H");
  // After 41 cells from column 17 the cursor is at column 58, and moving 41 left returns it to 17.
  // The last row skips this, so the version continues on the name's bottom row.
  for (int t = 0; t < kTextRows; ++t) {
    DrawNameRow(drawing, t, c);
    // Back to the name's first column, one row down.
    if (t + 1 < kTextRows) drawing.Add("\x1b[" + common::NumberToText(kNameWidth) + "D\x1b[B");
  }
  // The version after the last letter, stepping through the frame colours.
  const std::string version = "v" + std::string(kVersion);
  const std::string* steps[] = {&c.FrameColor1, &c.FrameColor2, &c.FrameColor3, &c.FrameColor4,
                                &c.FrameColor5};
  drawing.Add(" ");
  // The first four characters take colours 1 to 4 and the rest stay on 5, whatever the version's
  // length.
  for (size_t i = 0; i < version.size(); ++i) drawing.Add(*steps[i < 4 ? i : 4] + version[i]);
  // The buffer has to be emptied before the direct ShowText calls below, or the rules would be
  // sent ahead of the end of the name.
  drawing.Finish();
  out.ShowText("\x1b[15;17H" + c.FrameColor5 + Rep(49, '\xC4'));
  out.ShowText("\x1b[17;17H" + c.BorderColor + Rep(49, '\xC4') + std::string(kReset));
}

void ShowMainMenuScreen(TextOutput& out, bool itemThreeOpen) {
  const ColorSet& c = out.Colors();
  const std::string title = ProgramTitle();
  const std::string at19 = "\x1b[18C";
  const std::string at26 = "\x1b[25C";

  out.ShowLine(std::string(kReset) + "\x1b[2J\x1b[4;1H");
  // Title box, columns 19-65, rows 5-10.
  out.ShowLine(at19 + c.FrameColor1 + "\xDA" + SegmentsIn(c) + Rep(33, ' ') + SegmentsOut(c) +
               c.FrameColor1 + "\xBF");
  out.ShowText(at19 + c.FrameColor2 + "\xB3" + c.ShadeColor + ShadeLeft(4));
  out.ShowText(CentredTitle(title, 37, c));
  out.ShowLine(c.ShadeColor + ShadeRight(4) + c.FrameColor2 + "\xB3");
  // Every row of this box is 47 wide: here 1 + 3 + 39 + 3 + 1. One shading block less at each side
  // means two more spaces inside.
  out.ShowLine(at19 + c.FrameColor4 + "\xB3" + c.ShadeColor + ShadeLeft(3) + Rep(39, ' ') +
               ShadeRight(3) + c.FrameColor4 + "\xB3");
  out.ShowLine(at19 + c.FrameColor5 + "\xB3" + c.ShadeColor + ShadeLeft(2) + Rep(16, ' ') +
               c.UpperColor + "M" + c.LowerColor + "ain " + c.UpperColor + "M" + c.LowerColor +
               "enu" + Rep(16, ' ') + c.ShadeColor + ShadeRight(2) + c.FrameColor5 + "\xB3");
  out.ShowLine(at19 + c.FrameColor4 + "\xB3" + c.ShadeColor + ShadeLeft(1) + Rep(43, ' ') +
               ShadeRight(1) + c.FrameColor4 + "\xB3");
  // Row 10: the title box's bottom, the item box's top corners in it.
  out.ShowLine(at19 + c.FrameColor1 + "\xC0" + SegmentsIn(c) + c.FrameColor1 + "\xDA" +
               SegmentsIn(c) + Rep(19, ' ') + SegmentsOut(c) + c.FrameColor1 + "\xBF" +
               SegmentsOut(c) + c.FrameColor1 + "\xD9");
  // Item box, columns 26-58, rows 11-15.
  const std::string sides[4] = {c.FrameColor5, c.FrameColor5, c.FrameColor4, c.FrameColor2};
  for (size_t i = 0; i < kMenuRows.size(); ++i) {
    const MenuRow& row = kMenuRows[i];
    // For the first item, 33 - 2 - 2 leaves 29; its 25 characters get 2 spaces on the left and
    // start at column 30, where the menu's bar is drawn. Changing a text or a shade moves that
    // column, so kItems in the menu code must change with it.
    int inner = kItemBoxWidth - 2 - 2 * row.shade;
    int len = static_cast<int>(row.text.size());
    int left = (inner - len) / 2;
    int right = inner - len - left;
    std::string colour = (i == 2 && !itemThreeOpen) ? "\x1b[1;30m" : c.NormalColor;
    out.ShowLine(at26 + sides[i] + "\xB3" + c.ShadeColor + ShadeLeft(row.shade) + Rep(left, ' ') +
                 colour + std::string(row.text) + Rep(right, ' ') + c.ShadeColor +
                 ShadeRight(row.shade) + sides[i] + "\xB3");
  }
  out.ShowLine(at26 + c.FrameColor1 + "\xC0" + SegmentsIn(c) + Rep(19, ' ') + SegmentsOut(c) +
               c.FrameColor1 + "\xD9");
  // Rows 21 and 22; column 80 of row 21 stays blank (0xFF shows as a space).
  out.ShowText("\x1b[21;1H" + c.FrameColor5 + "\xDA\xB4 " + c.NormalColor + "Use " +
               c.HighlightColor + "Up" + c.BorderColor + "/" + c.HighlightColor + "Dn" +
               c.NormalColor + " to Select " + c.BorderColor + "\xC3" + Rep(44, '\xC4') + "\xB4 " +
               c.HotkeyColor + "SPC" + c.HighlightColor + "=" + c.NormalColor + "Help " +
               c.BorderColor + "\xFF");
  // No cursor move is needed: the character in column 80 of row 21 has already taken the cursor to
  // the start of row 22.
  out.ShowText(c.BorderColor + "\xC0" + Rep(78, '\xC4') + "\xD9");
}

void ShowWorkScreen(TextOutput& out) {
  const ColorSet& c = out.Colors();
  const std::string title = ProgramTitle();
  // No cursor move follows the clear, so the frame relies on this sequence also sending the cursor
  // home, as ANSI.SYS does. Each frame row is then exactly 80 wide and runs on into the next
  // without a line end; one column more or less would shift everything below it.
  out.ShowText(std::string(kReset) + "\x1b[2J");
  out.ShowText(c.BorderColor + "\xDA" + Rep(78, '\xC4') + "\xBF");
  out.ShowText(c.BorderColor + "\xB3" + c.ShadeColor + ShadeLeft(4));
  out.ShowText(CentredTitle(title, 70, c));
  out.ShowText(c.ShadeColor + ShadeRight(4) + c.BorderColor + "\xB3");
  out.ShowText(c.BorderColor + "\xB3" + c.ShadeColor + ShadeLeft(3) + Rep(72, ' ') + ShadeRight(3) +
               c.BorderColor + "\xB3");
  out.ShowText(c.BorderColor + "\xB3" + c.ShadeColor + ShadeLeft(2) + Rep(5, ' ') + c.FrameColor1 +
               "\xC4" + c.FrameColor2 + "\xC4" + c.FrameColor3 + "\xC4" + c.FrameColor4 + "\xC4" +
               c.FrameColor5 + Rep(56, '\xC4') + c.FrameColor4 + "\xC4" + c.FrameColor3 + "\xC4" +
               c.FrameColor2 + "\xC4" + c.FrameColor1 + "\xC4" + Rep(5, ' ') + c.ShadeColor +
               ShadeRight(2) + c.BorderColor + "\xB3");
  out.ShowText(c.BorderColor + "\xB3" + c.ShadeColor + ShadeLeft(1) + Rep(76, ' ') + ShadeRight(1) +
               c.BorderColor + "\xB3");
  // This row and the one above keep their middle empty for the headers, such as a booth's topic
  // and question, written there later.
  out.ShowText(c.BorderColor + "\xB3" + Rep(78, ' ') + "\xB3");
  out.ShowText(c.BorderColor + "\xC0" + Rep(78, '\xC4') + "\xD9");
  out.ShowText("\x1b[21;1H" + PromptFrameLine(c));
  // Follows straight on from the prompt line, which must therefore fill row 21 up to column 80.
  out.ShowText(c.BorderColor + "\xC0" + Rep(78, '\xC4') + "\xD9");
}

void ShowHelpScreen(Door& door) {
  TextOutput& out = door.out;
  const ColorSet& c = door.colors;
  const std::string indent = Rep(10, ' ');  // the box starts at column 11
  // With its borders, a row must come to 61 columns, 11 to 71: shade 4 goes with inner 51 (1 + 4 +
  // 51 + 4 + 1), shade 3 with 53 and shade 2 with 55.
  auto side = [&](const std::string& colour, int shade, int inner) {
    out.ShowLine(indent + colour + "\xB3" + c.ShadeColor + ShadeLeft(shade) + Rep(inner, ' ') +
                 ShadeRight(shade) + colour + "\xB3");
  };
  auto label = [&](std::string_view text) {
    // Upper-case letters are the label's keys.
    std::string s;
    for (char ch : text) {
      s += (ch >= 'A' && ch <= 'Z') ? c.HotkeyColor : c.NormalColor;
      s += c.InputBackColor;
      s += ch;
    }
    // The reset comes before the space so that the label's background stops at its last character.
    // A label thus takes one column more than its text.
    return s + std::string(kReset) + " ";
  };
  auto titled = [&](std::string_view text) { return ClassColouredForShow(text, c); };

  out.ShowLine(std::string(kReset) + "\x1b[2J");
  out.ShowLine("");
  out.ShowText(indent + c.FrameColor1 + "\xDA" + SegmentsIn(c) + Rep(13, ' '));
  // The 13 spaces on either side fit a heading of 21 characters; a longer version text would push
  // the right corner out of line with the sides.
  out.ShowText(titled(" " + ProgramTitle() + " Help "));
  out.ShowLine(Rep(13, ' ') + SegmentsOut(c) + c.FrameColor1 + "\xBF");
  side(c.FrameColor2, 4, 51);
  side(c.FrameColor4, 3, 53);
  side(c.FrameColor5, 2, 55);
  out.ShowText(indent + c.FrameColor5 + "\xB3" + c.ShadeColor + ShadeLeft(1) + Rep(4, ' ') +
               label(" Main Menu "));
  out.ShowText(titled("To move, use the  Up/Down arrows.  If    "));
  out.ShowLine(c.ShadeColor + ShadeRight(1) + c.FrameColor5 + "\xB3");
  // This bottom edge is left open for the text: 1 + 17 columns bring it to column 29, in line with
  // the row above, and 37 + 5 + 1 more reach the right corner.
  out.ShowText(indent + c.FrameColor1 + "\xC0" + Rep(17, ' '));
  out.ShowText(titled("this does not work, turn on NumLock &"));
  out.ShowLine(Rep(5, ' ') + c.FrameColor1 + "\xD9");
  out.ShowText(Rep(28, ' '));
  out.ShowLine(titled("use the 8/2 on the numeric keypad."));
  out.ShowLine("");
  out.ShowText(Rep(19, ' ') + label(" Colors "));
  out.ShowLine(titled("To use colors (ANYWHERE!) hit the '~'"));
  out.ShowText(indent + c.FrameColor1 + "\xDA" + Rep(17, ' '));
  out.ShowText(titled("key (to the left of the '1', with the"));
  out.ShowLine(Rep(5, ' ') + c.FrameColor1 + "\xBF");
  struct Lower {
    int shade;
    int gap;
    std::string_view text;
    const std::string* colour;
  };
  // Shade and gap add up to 17 in each row, so the texts start at column 29 too. Each text is one
  // character shorter than the last, making up for the extra block on the right.
  const Lower lower[] = {{1, 16, "shift  key  pressed).  Then,  hit the    ", &c.FrameColor5},
                         {2, 15, "color  number/letter  of your  choice   ", &c.FrameColor4},
                         {3, 14, "(1-9, A-F).  e.g. ~1=DkBlue, ~C=LtRed  ", &c.FrameColor4}};
  for (const Lower& row : lower) {
    out.ShowText(indent + *row.colour + "\xB3" + c.ShadeColor + ShadeLeft(row.shade) +
                 Rep(row.gap, ' '));
    out.ShowText(titled(row.text));
    out.ShowLine(c.ShadeColor + ShadeRight(row.shade) + *row.colour + "\xB3");
  }
  side(c.FrameColor2, 4, 51);
  out.ShowLine(indent + c.FrameColor1 + "\xC0" + SegmentsIn(c) + Rep(47, ' ') + SegmentsOut(c) +
               c.FrameColor1 + "\xD9");
  // Nothing is restored after the key; whoever called has to redraw its own screen.
  doorkit::WaitForAnyKey(door.kit);
}

}  // namespace door
