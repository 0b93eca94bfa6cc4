// The setup's screens drawn in nineteen distinct colours and compared cell by
// cell with the picture each screen is meant to draw, so a colour taken from
// the wrong field or a character out of place shows.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "setup/booth_list.h"
#include "setup/color_screen.h"
#include "setup/general_options.h"
#include "setup/help_viewer.h"
#include "setup/main_menu.h"
#include "setup/pack_datafile.h"
#include "setup/results_viewer.h"
#include "setup/topic_editor.h"
#include "setup/windows.h"
#include "setup_test_files.h"

namespace {

// Packs a text-mode attribute: foreground in the low four bits, background above it, so On(14, 1)
// is 0x1E. A foreground carrying 0x80 passes through and sets the top bit.
uint8_t On(uint8_t fg, uint8_t bg) { return static_cast<uint8_t>(fg | bg << 4); }

// The cells a screen should hold, painted piece by piece.
class Picture {
 public:
  // Moves the painting position, counted from 1 like the screen's own. Put advances the column but
  // not the row, so each new row needs its own At.
  Picture& At(int column, int row) {
    column_ = column;
    row_ = row;
    return *this;
  }
  Picture& Put(const std::string& text, uint8_t attr) {
    // Keyed by row first, so differences come out in reading order. Painting a cell again replaces
    // what was expected there, and the tests rely on this to lay labels over frames.
    for (char ch : text) cells_[{row_, column_++}] = {static_cast<uint8_t>(ch), attr};
    return *this;
  }
  // A double-lined window's two sides, rows `top` to `bottom`.
  Picture& Sides(int left, int right, int top, int bottom, uint8_t attr) {
    for (int row = top; row <= bottom; ++row) {
      At(left, row).Put("\xBA", attr);
      At(right, row).Put("\xBA", attr);
    }
    return *this;
  }
  // Expects each character in the colour of its class. In "v1.00a" the letters take LowerColor,
  // the digits DigitColor and the dot SymbolColor, while spaces count as symbols.
  Picture& Class(const std::string& text, const data::ConfigRecord& c) {
    for (char ch : text) {
      uint8_t attr = ch >= 'A' && ch <= 'Z'   ? c.UpperColor
                     : ch >= 'a' && ch <= 'z' ? c.LowerColor
                     : ch >= '0' && ch <= '9' ? c.DigitColor
                                              : c.SymbolColor;
      Put(std::string(1, ch), attr);
    }
    return *this;
  }
  // The cells that differ, "column,row: char/attr, expected char/attr".
  std::string Differences(const host::TextScreen& screen) const {
    // Only painted cells are compared, so whatever a test leaves unpainted may hold anything. An
    // empty result means every painted cell matched, which is why the tests compare with "".
    std::ostringstream out;
    int shown = 0;
    for (const auto& [at, cell] : cells_) {
      uint8_t ch = screen.CharAt(at.second, at.first), attr = screen.AttrAt(at.second, at.first);
      if (ch == cell.first && attr == cell.second) continue;
      // Stops after twelve differences, so a window drawn one column off doesn't flood the output.
      if (++shown > 12) break;
      // The int conversions make the bytes print as hex numbers instead of raw characters, and
      // std::dec puts the stream back for the next cell's position.
      out << at.second << "," << at.first << ": " << std::hex << int{ch} << "/" << int{attr}
          << " want " << int{cell.first} << "/" << int{cell.second} << std::dec << "\n";
    }
    return out.str();
  }

 private:
  // Row and column to character and attribute.
  std::map<std::pair<int, int>, std::pair<uint8_t, uint8_t>> cells_;
  int column_ = 1, row_ = 1;
};

std::string N(int n, char c) { return std::string(static_cast<size_t>(n), c); }
// `s` cut or filled with spaces to `n` columns, as an input field shows it.
std::string Padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

class ScreenColoursTest : public setuptest::SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    // Set after the base SetUp, so nothing done there can replace the distinct colours. With
    // shared colours, a screen reading the wrong field could still match its picture.
    State().config = setuptest::DistinctColours();
  }
  // A reference to the live configuration, so a field changed later in a test is seen through it
  // too.
  const data::ConfigRecord& C() { return State().config; }
};

// The frame fades from its corners: FrameColor1 at the corner, then 2, 4 and 5 towards the middle,
// two columns each along the top and one row each down the sides. FrameColor3 takes no part. The
// lower half mirrors this, so rows 13, 14 and 15 return to 4, 2 and 1.
TEST_F(ScreenColoursTest, MainMenuPicture) {
  const data::ConfigRecord& c = C();
  setup::DrawMainMenu(State());
  Picture p;
  const std::string box = "\xC4\xC4";
  // The fifteen blanks left of the frame are painted too, in the colour of their row's frame. The
  // frame then runs from column 16 to 62.
  p.At(1, 5)
      .Put(N(15, ' '), c.FrameColor1)
      .Put("\xDA", c.FrameColor1)
      .Put(box, c.FrameColor2)
      .Put(box, c.FrameColor4)
      .Put(box, c.FrameColor5)
      .Put(N(33, ' '), c.FrameColor5)
      .Put(box, c.FrameColor5)
      .Put(box, c.FrameColor4)
      .Put(box, c.FrameColor2)
      .Put("\xBF", c.FrameColor1);
  // 37 columns remain between the two four-column shades. The title with its indent is 28
  // characters, so nine spaces are added.
  std::string title = "        Pollark v1.00a Setup";
  title.resize(37, ' ');
  p.At(1, 6)
      .Put(N(15, ' '), c.FrameColor2)
      .Put("\xB3", c.FrameColor2)
      .Put("\xDB\xB2\xB1\xB0", c.ShadeColor)
      .Class(title, c)
      .Put("\xB0\xB1\xB2\xDB", c.ShadeColor)
      .Put("\xB3", c.FrameColor2);
  p.At(1, 7)
      .Put(N(15, ' '), c.FrameColor4)
      .Put("\xB3", c.FrameColor4)
      .Put("\xB2\xB1\xB0", c.ShadeColor);
  // Columns 20 to 58 of this row are skipped and so aren't compared.
  p.At(59, 7).Put("\xB0\xB1\xB2", c.ShadeColor).Put("\xB3", c.FrameColor4);
  p.At(1, 8)
      .Put(N(15, ' '), c.FrameColor5)
      .Put("\xB3", c.FrameColor5)
      .Put("\xB1\xB0", c.ShadeColor)
      .Class("                Main Menu                ", c)
      .Put("\xB0\xB1", c.ShadeColor)
      .Put("\xB3", c.FrameColor5);
  p.At(1, 9)
      .Put(N(15, ' '), c.FrameColor5)
      .Put("\xB3", c.FrameColor5)
      .Put("\xB0" + N(43, ' ') + "\xB0", c.ShadeColor)
      .Put("\xB3", c.FrameColor5);
  // Here the wide upper box narrows to the lower one: its bottom corners sit at columns 16 and 62,
  // and the item box opens at 23 and closes at 55.
  p.At(1, 10)
      .Put(N(15, ' '), c.FrameColor5)
      .Put("\xC0      \xDA" + N(31, ' ') + "\xBF      \xD9", c.FrameColor5);
  // Each item row fills the 31 columns between the inner sides. Here that is 5 of shade and
  // blanks, 21 of text and 5 more. The shade widens on the rows below, so the blanks around the
  // text change with it.
  p.At(1, 11)
      .Put(N(15, ' '), c.FrameColor5)
      .Put("       \xB3", c.FrameColor5)
      .Put("\xB0    ", c.ShadeColor)
      .Put("General Setup Options", c.NormalColor)
      .Put("    \xB0", c.ShadeColor)
      .Put("\xB3", c.FrameColor5);
  p.At(1, 12)
      .Put(N(15, ' '), c.FrameColor5)
      .Put("       \xB3", c.FrameColor5)
      .Put("\xB1\xB0    ", c.ShadeColor)
      .Put("Color Configuration", c.NormalColor)
      .Put("    \xB0\xB1", c.ShadeColor)
      .Put("\xB3", c.FrameColor5);
  p.At(1, 13)
      .Put(N(15, ' '), c.FrameColor4)
      .Put("       \xB3", c.FrameColor4)
      .Put("\xB2\xB1\xB0", c.ShadeColor)
      .Put("     Booth Operations    ", c.NormalColor)
      .Put("\xB0\xB1\xB2", c.ShadeColor)
      .Put("\xB3", c.FrameColor4);
  p.At(1, 14)
      .Put(N(15, ' '), c.FrameColor2)
      .Put("       \xB3", c.FrameColor2)
      .Put("\xDB\xB2\xB1\xB0", c.ShadeColor)
      .Put("     Return to DOS     ", c.NormalColor)
      .Put("\xB0\xB1\xB2\xDB", c.ShadeColor)
      .Put("\xB3", c.FrameColor2);
  p.At(1, 15)
      .Put(N(15, ' '), c.FrameColor1)
      .Put("       \xC0", c.FrameColor1)
      .Put(box, c.FrameColor2)
      .Put(box, c.FrameColor4)
      .Put(box, c.FrameColor5)
      .Put(N(19, ' '), c.FrameColor5)
      .Put(box, c.FrameColor5)
      .Put(box, c.FrameColor4)
      .Put(box, c.FrameColor2)
      .Put("\xD9", c.FrameColor1);
  EXPECT_EQ(p.Differences(Screen()), "");
}

// WriteBarText as it colours: letters by case, anything else in the foreground before it.
void BarText(Picture& p, const std::string& text, uint8_t fgBefore, const data::ConfigRecord& c) {
  // The foreground carries over from one character to the next. In " Booth Operations " the
  // leading space takes `fgBefore`, while the space between the words keeps the lower-case colour
  // of the "h" before it.
  uint8_t fg = fgBefore;
  for (char ch : text) {
    if (ch >= 'A' && ch <= 'Z') fg = c.BarUpperColor;
    if (ch >= 'a' && ch <= 'z') fg = c.BarLowerColor;
    p.Put(std::string(1, ch), On(fg, c.BarBackColor));
  }
}

TEST_F(ScreenColoursTest, MenuBarOnEachItem) {
  const data::ConfigRecord& c = C();
  const struct {
    int column, row;
    // Each bar starts one column before its item's text and ends one after it. "General Setup
    // Options" begins at column 29, so its bar begins at 28.
    const char* text;
  } items[4] = {{28, 11, " General Setup Options "},
                {29, 12, " Color Configuration "},
                {31, 13, " Booth Operations "},
                {32, 14, " Return to DOS "}};
  for (int item = 1; item <= 4; ++item) {
    // The menu is redrawn before each bar. That removes the previous bar and makes the foreground
    // in force the same for every item: FrameColor1, the colour of the frame's last corner.
    setup::DrawMainMenu(State());
    setup::DrawMenuBar(State(), item);
    Picture p;
    p.At(items[item - 1].column, items[item - 1].row);
    BarText(p, items[item - 1].text, c.FrameColor1, c);
    EXPECT_EQ(p.Differences(Screen()), "") << item;
  }
}

TEST_F(ScreenColoursTest, ColourScreenPass) {
  const data::ConfigRecord& c = C();
  setup::DrawMainMenu(State());
  // The pass draws everything before it asks for a key, so with an empty script it throws with the
  // finished screen in view.
  EXPECT_THROW(setup::ColorScreenPass(State()), setuptest::OutOfKeys);
  Picture p;
  std::string help = " [Enter] Save  [F1] Help  [Esc] Restore";
  // The help line must colour the whole bottom row, not just its text.
  help.resize(80, ' ');
  p.At(1, 25).Put(help, On(c.InputColor, c.InputBackColor));
  p.At(19, 18).Put("\xC9" + N(40, '\xCD') + "\xBB", c.BorderColor);
  p.At(19, 19)
      .Put("\xBA ", c.BorderColor)
      .Put("A", c.HotkeyColor)
      .Put(") ", c.BorderColor)
      .Put("Sample Input: ", c.NormalColor)
      .Put("test      ", On(c.InputColor, c.InputBackColor))
      .Put("   (", c.BorderColor)
      .Put("sample", c.HighlightColor)
      .Put(") \xBA", c.BorderColor);
  p.At(19, 20).Put("\xC8" + N(40, '\xCD') + "\xBC", c.BorderColor);
  // The tags (a) to (r) match the letters A to R that StepColor accepts, one for each colour that
  // can be changed. They are painted last because (q), (o), (p) and (r) lie on the sample box's
  // top and bottom edges and must replace the frame there. Their attribute is a fixed 15, so they
  // don't change with the colours being edited.
  const int at[18][2] = {{12, 5},  {12, 6},  {12, 7},  {12, 8},  {19, 9},  {30, 5},
                         {35, 5},  {41, 5},  {31, 8},  {30, 10}, {26, 12}, {50, 12},
                         {29, 13}, {15, 18}, {20, 20}, {53, 20}, {40, 18}, {40, 20}};
  for (int i = 0; i < 18; ++i)
    p.At(at[i][0], at[i][1]).Put(std::string{'(', static_cast<char>('a' + i), ')'}, 15);
  EXPECT_EQ(p.Differences(Screen()), "");
}

TEST_F(ScreenColoursTest, GeneralOptionsWindow) {
  const data::ConfigRecord& c = C();
  // The values are picked for their widths: 20 and 7 must be padded to five columns and 30 to
  // three, while 65535 fills its field. The padding must carry the highlight colour too.
  State().config.MaxBooths = 20;
  State().config.MaxAnswers = 7;
  State().config.InactivityDays = 30;
  State().config.MinSecToAdd = 65535;
  State().config.ProfanityFilter = 1;
  EXPECT_THROW(setup::GeneralOptions(State()), setuptest::OutOfKeys);
  Picture p;
  p.At(19, 18).Put("\xC9" + N(40, '\xCD') + "\xBB", c.BorderColor);
  p.Sides(19, 60, 19, 23, c.BorderColor);
  // All edges must come to the same 42 columns, 19 to 60: the corner, 30 line characters, the
  // bracket, seven for "F1=Help" and the closing three.
  p.At(19, 24)
      .Put("\xC8" + N(30, '\xCD') + "[", c.BorderColor)
      .Put("F1=Help", c.HighlightColor)
      .Put("]\xCD\xBC", c.BorderColor);
  const char* lines[5][3] = {{"A", "Profanity Filter: ", "ON "},
                             {"B", "Max # of Booths : ", "20   "},
                             {"C", "Max # of Answers: ", "7    "},
                             {"D", "Inactivity Days : ", "30 "},
                             {"E", "Min. Sec. to Add: ", "65535"}};
  for (int i = 0; i < 5; ++i)
    p.At(21, 19 + i)
        .Put(lines[i][0], c.HotkeyColor)
        .Put(") ", c.BorderColor)
        .Put(lines[i][1], c.NormalColor)
        .Put("[", c.BorderColor)
        .Put(lines[i][2], c.HighlightColor)
        .Put("]", c.BorderColor);
  EXPECT_EQ(p.Differences(Screen()), "");
}

TEST_F(ScreenColoursTest, BoothListFrameLinesAndBar) {
  const data::ConfigRecord& c = C();
  // The datafile has to exist before the list opens, as BoothOperations reads its booths from
  // there.
  datatest::WriteFileBytes("PLARK.DAT", setuptest::BoothFile({setuptest::Booth("one", {}),
                                                              setuptest::Booth("two", {})}));
  EXPECT_THROW(setup::BoothOperations(State()), setuptest::OutOfKeys);
  Picture p;
  p.At(3, 6)
      .Put("\xC9\xCD\xB5", c.BorderColor)
      .Put(" Available Topics ", On(c.BarLowerColor, c.BarBackColor))
      .Put("\xC6" + N(41, '\xCD') + "[", c.BorderColor)
      .Put("F1=Help", c.HighlightColor)
      .Put("]\xCD\xBB", c.BorderColor);
  p.Sides(3, 76, 7, 16, c.BorderColor);
  // The arrows are code page 437 glyphs below 0x20, written straight into the cells. The caption
  // is 61 columns, so seven line characters are left to fill the 74-column edge.
  p.At(3, 17)
      .Put("\xC8\xCD" + N(7, '\xCD') + "\xB5", c.BorderColor)
      .Put(" \x1B Creator  \x1A Question  \x19/\x18 Move  \x11\xC4\xD9 Edit  D Del  R Results ",
           On(c.BarLowerColor, c.BarBackColor))
      .Put("\xC6\xCD\xBC", c.BorderColor);
  std::string one = "one", two = "two";
  one.resize(71, ' ');
  two.resize(71, ' ');
  // The bar covers 70 of the area's 71 columns, and the last stays in the normal colour. The
  // unselected line below is normal across all 71.
  p.At(5, 7).Put(one.substr(0, 70), On(c.BarLowerColor, c.BarBackColor)).Put(" ", c.NormalColor);
  p.At(5, 8).Put(two, c.NormalColor);
  p.At(5, 9).Put(N(71, ' '), c.NormalColor);
  EXPECT_EQ(p.Differences(Screen()), "");
}

TEST_F(ScreenColoursTest, BoothListModeRedraw) {
  const data::ConfigRecord& c = C();
  datatest::WriteFileBytes("PLARK.DAT", setuptest::BoothFile({setuptest::Booth("one", {})}));
  // This key switches the list from topics to creators with topics, which changes the title and
  // the bottom caption.
  console_.Script("<");
  EXPECT_THROW(setup::BoothOperations(State()), setuptest::OutOfKeys);
  Picture p;
  // "Creators/Topics" is one character shorter than "Available Topics", so its trailing space is
  // checked as well: without it the old final "s" would remain.
  p.At(7, 6).Put("Creators/Topics ", On(c.BarLowerColor, c.BarBackColor));
  // The Creator hint is gone in this mode. That frees eleven columns, so the line grows from 7 to
  // 18 characters and the right end of the edge stays put.
  p.At(3, 17)
      .Put("\xC8\xCD" + N(18, '\xCD') + "\xB5", c.BorderColor)
      .Put(" \x1A Question  \x19/\x18 Move  \x11\xC4\xD9 Edit  D Del  R Results ",
           On(c.BarLowerColor, c.BarBackColor))
      .Put("\xC6\xCD\xBC", c.BorderColor);
  EXPECT_EQ(p.Differences(Screen()), "");
}

TEST_F(ScreenColoursTest, TopicEditorWindow) {
  const data::ConfigRecord& c = C();
  // The helper derives the other texts from the topic, which is why "Q tt" and "Creator tt" are
  // expected below.
  data::BoothRecord b = setuptest::Booth("tt", {});
  b.AllowNew = 1;
  EXPECT_THROW(setup::TopicEditor(State(), b), setuptest::OutOfKeys);
  Picture p;
  p.At(2, 9).Put("\xC9" + N(75, '\xCD') + "\xBB", c.BorderColor);
  p.Sides(2, 78, 10, 14, c.BorderColor);
  p.At(2, 15)
      .Put("\xC8" + N(65, '\xCD') + "[", c.BorderColor)
      .Put("F1=Help", c.HighlightColor)
      .Put("]\xCD\xBC", c.BorderColor);
  uint8_t in = On(c.InputColor, c.InputBackColor);
  // The fields start at column 17 and show their full width in the input colours, 60 columns for
  // topic and question and 30 for the creator, however short the text is.
  p.At(4, 10)
      .Put("A", c.HighlightColor)
      .Put(") ", c.BorderColor)
      .Put("Topic   : ", c.NormalColor)
      .Put(Padded("tt", 60), in);
  p.At(4, 11)
      .Put("B", c.HighlightColor)
      .Put(") ", c.BorderColor)
      .Put("Question: ", c.NormalColor)
      .Put(Padded("Q tt", 60), in);
  p.At(4, 12)
      .Put("C", c.HighlightColor)
      .Put(") ", c.BorderColor)
      .Put("Creator : ", c.NormalColor)
      .Put(Padded("Creator tt", 30), in);
  // AllowNew is stored as 1 and shown as a word.
  p.At(4, 13)
      .Put("D", c.HighlightColor)
      .Put(") ", c.BorderColor)
      .Put("AllowNew: ", c.NormalColor)
      .Put("Yes", in);
  p.At(4, 14)
      .Put("E", c.HighlightColor)
      .Put(") ", c.BorderColor)
      .Put("Edit Answers ", c.NormalColor);
  EXPECT_EQ(p.Differences(Screen()), "");
}

TEST_F(ScreenColoursTest, AnswerEditorWindow) {
  const data::ConfigRecord& c = C();
  setuptest::AnswerFile asw;
  int32_t a = asw.Add("first"), b2 = asw.Add("second");
  datatest::WriteFileBytes("PLARK.ASW", asw.bytes);
  data::BoothRecord b = setuptest::Booth("tt", {a, b2});
  // The key loop throws before the editor can finish, so only the first drawing is under test
  // here, not the saving.
  EXPECT_THROW(setup::AnswerEditor(State(), b), setuptest::OutOfKeys);
  Picture p;
  p.At(3, 8).Put("\xC9" + N(72, '\xCD') + "\xBB", c.BorderColor);
  p.Sides(3, 76, 9, 18, c.BorderColor);
  p.At(3, 19)
      .Put("\xC8\xCD" + N(53, '\xCD') + "\xB5", c.BorderColor)
      .Put(" Enter to Edit ", On(c.BarLowerColor, c.BarBackColor))
      .Put("\xC6\xCD\xBC", c.BorderColor);
  // As in the booth list the bar is 70 columns wide, but the 71st column here has the fixed
  // attribute 7, not the configured normal colour. The same holds for the other rows.
  p.At(5, 9).Put(Padded("first", 70), On(c.BarLowerColor, c.BarBackColor)).Put(" ", 7);
  p.At(5, 10).Put(Padded("second", 70), c.NormalColor).Put(" ", 7);
  // The window shows ten slots. Two hold answers, and each of the other eight shows a "-" on its
  // own row.
  for (int row = 11; row <= 18; ++row) p.At(5, row).Put(Padded("-", 70), c.NormalColor).Put(" ", 7);
  EXPECT_EQ(p.Differences(Screen()), "");
}

TEST_F(ScreenColoursTest, ResultsViewerLines) {
  const data::ConfigRecord& c = C();
  setuptest::AnswerFile asw;
  int32_t a = asw.Add("yes"), b2 = asw.Add("no");
  datatest::WriteFileBytes("PLARK.ASW", asw.bytes);
  // Votes of 1 and 2 give a total of 3, so the two lines show 33.3 with three blocks and 66.7 with
  // six and a half.
  data::BoothRecord b = setuptest::Booth("tt", {a, b2}, {1, 2});
  EXPECT_THROW(setup::ResultsViewer(State(), b), setuptest::OutOfKeys);
  Picture p;
  p.At(3, 17)
      .Put("\xC8\xCD" + N(56, '\xCD') + "\xB5", c.BorderColor)
      .Put(" \x19/\x18 Scroll ", On(c.BarLowerColor, c.BarBackColor))
      .Put("\xC6\xCD\xBC", c.BorderColor);
  // The answer is padded to 45 columns in the normal colour, which puts the bar at column 50.
  // Every change of colour gets its own Put, since a wrong colour code would shift only the pieces
  // after it.
  p.At(5, 7)
      .Put(Padded("yes", 45), c.NormalColor)
      .Put("[", c.BorderColor)
      .Put(Padded("\xDB\xDB\xDB", 10), c.HighlightColor)
      .Put("] ", c.BorderColor)
      .Put("33.3", c.HotkeyColor)
      .Put("% ", c.NormalColor)
      .Put("(", c.BorderColor)
      .Put("1", c.HotkeyColor)
      .Put(")", c.BorderColor);
  p.At(5, 8)
      .Put(Padded("no", 45), c.NormalColor)
      .Put("[", c.BorderColor)
      .Put(Padded("\xDB\xDB\xDB\xDB\xDB\xDB\xDD", 10), c.HighlightColor)
      .Put("] ", c.BorderColor)
      .Put("66.7", c.HotkeyColor)
      .Put("% ", c.NormalColor)
      .Put("(", c.BorderColor)
      .Put("2", c.HotkeyColor)
      .Put(")", c.BorderColor);
  // The area is cleared in the attribute in force after the caption line.
  p.At(5, 9).Put(N(71, ' '), c.BorderColor);
  EXPECT_EQ(p.Differences(Screen()), "");
}

TEST_F(ScreenColoursTest, PackQuestion) {
  const data::ConfigRecord& c = C();
  // The flag that editing answers leaves behind, set by hand here so that the question comes up.
  State().config.PackPending = 1;
  EXPECT_THROW(setup::PackDatafile(State()), setuptest::OutOfKeys);
  Picture p;
  // The caption is in two pieces because "Packing " also carries 0x80, the blink bit of a
  // text-mode attribute. Everything else about its colours is the same.
  p.At(18, 9)
      .Put("\xC9\xCD\xB5", c.BorderColor)
      .Put(" Pollark Setup - ", On(c.BarLowerColor, c.BarBackColor))
      .Put("Packing ", On(c.BarLowerColor | 0x80, c.BarBackColor))
      .Put("\xC6" + N(14, '\xCD') + "\xBB", c.BorderColor);
  // The double spaces belong to the text: the lines are justified by hand to 37 or 38 columns, and
  // Padded fills them to the 38 inside the frame.
  const char* texts[4] = {
      "Changes have been made to  Pollark's", "booth datafile.  To reduce the size of",
      "the file and increase  efficiency,  it", "is recommended that you pack the file."};
  for (int i = 0; i < 4; ++i)
    p.At(18, 10 + i)
        .Put("\xBA  ", c.BorderColor)
        .Put(Padded(texts[i], 38), c.NormalColor)
        .Put("  \xBA", c.BorderColor);
  // Question and choices take 24 of the 38 inner columns. The 14 blanks after them keep the border
  // colour of the closing bracket, unlike the padding of the text lines above.
  p.At(18, 14)
      .Put("\xBA  ", c.BorderColor)
      .Put("Pack datafile now? ", c.NormalColor)
      .Put("(", c.BorderColor)
      .Put("Y", c.HighlightColor)
      .Put("/", c.BorderColor)
      .Put("N", c.HighlightColor)
      .Put(")", c.BorderColor)
      .Put(N(14, ' '), c.BorderColor)
      .Put("  \xBA", c.BorderColor);
  p.At(18, 15)
      .Put("\xC8" + N(32, '\xCD') + "[", c.BorderColor)
      .Put("F1=Help", c.HighlightColor)
      .Put("]\xCD\xBC", c.BorderColor);
  EXPECT_EQ(p.Differences(Screen()), "");
}

TEST_F(ScreenColoursTest, HelpViewerFrames) {
  const data::ConfigRecord& c = C();
  std::vector<std::string> eleven;
  // Eleven lines are one more than the window's ten rows, which is what brings up the scroll
  // caption. The "~" marks a heading: it isn't shown, and the line is drawn in 9 instead of 15.
  for (int i = 1; i <= 11; ++i) eleven.push_back(i == 2 ? "~head" : "line " + std::to_string(i));
  datatest::WriteFileBytes("PLSETUP.HLP",
                           setuptest::HelpFile({{"long", eleven}, {"short", {"x"}}}));
  // The topic is stored as "long", so this also shows that lookup ignores case.
  EXPECT_THROW(setup::ShowHelp(State(), "LONG"), setuptest::OutOfKeys);
  Picture p;
  // Frame and text have fixed attributes here. Only the scroll caption follows the configuration.
  p.At(10, 6).Put("\xC9" + N(60, '\xCD') + "\xBB", 1);
  for (int row = 7; row <= 16; ++row) p.At(10, row).Put("\xBA", 1).At(71, row).Put("\xBA", 1);
  p.At(10, 17)
      .Put("\xC8" + N(45, '\xCD') + "\xB5", 1)
      .Put(" \x18/\x19 Scroll ", On(c.BarLowerColor, c.BarBackColor))
      .Put("\xC6\xCD\xBC", c.BorderColor);
  p.At(12, 7).Put("line 1", 15).At(12, 8).Put("head", 9).At(12, 16).Put("line 10", 15);
  EXPECT_EQ(p.Differences(Screen()), "");
  Picture q;
  // A topic that fits has a plain bottom edge. The long topic's window is still on the screen, so
  // its caption has to be overwritten by this line.
  q.At(10, 17).Put("\xC8" + N(60, '\xCD') + "\xBC", 1);
  EXPECT_THROW(setup::ShowHelp(State(), "short"), setuptest::OutOfKeys);
  EXPECT_EQ(q.Differences(Screen()), "");
}

TEST_F(ScreenColoursTest, ErrorBox) {
  const data::ConfigRecord& c = C();
  // Only draws the box and returns without reading a key, so unlike the other screens no OutOfKeys
  // is expected.
  setup::ShowErrorBox(State(), "Error", "No datafile available");
  Picture p;
  // The box is sized by its message: 21 characters plus a border and a blank on each side make 25
  // columns, 28 to 52, and the line after the caption fills what remains.
  p.At(28, 10)
      .Put("\xC9\xCD\xB5", c.BorderColor)
      .Put(" Error ", On(c.BarLowerColor, c.BarBackColor))
      .Put("\xC6" + N(13, '\xCD') + "\xBB", c.BorderColor);
  p.At(28, 11)
      .Put("\xBA ", c.BorderColor)
      .Put("No datafile available", c.NormalColor)
      .Put(" \xBA", c.BorderColor);
  p.At(28, 12)
      .Put("\xC8" + N(13, '\xCD') + "[", c.BorderColor)
      .Put("F1=Help", c.HighlightColor)
      .Put("]\xCD\xBC", c.BorderColor);
  EXPECT_EQ(p.Differences(Screen()), "");
}

}  // namespace
