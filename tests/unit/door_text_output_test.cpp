// The door's text output: tilde codes, stripping codes and escapes, centring
// on the visible characters.

#include <gtest/gtest.h>

#include <string>

#include "data/config_record.h"
#include "door/text_output.h"
#include "kit_fakes.h"

namespace {

using door::ColorSet;

const ColorSet& Defaults() {
  static const ColorSet colors = door::BuildColors(data::ConfigRecord{});
  return colors;
}

// Distinct markers per class make "~G" output readable in a failure.
ColorSet Marked() {
  ColorSet c = Defaults();
  c.UpperColor = "<U>";
  c.LowerColor = "<L>";
  c.DigitColor = "<D>";
  c.SymbolColor = "<S>";
  return c;
}

TEST(DoorTildeCodes, ExpandAsTheTableSays) {
  struct Case {
    const char* in;
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"~c", "", "\x1b[1;31m"},
      {"~C", "", "\x1b[1;31m"},
      {"~1blue", "", "\x1b[0;34mblue"},
      {"~9~a~F", "", "\x1b[1;34m\x1b[1;32m\x1b[1;37m"},
      {"~0x", "", "x"},    // ~0 is no colour
      {"a~xb", "", "ab"},  // any other pair goes
      {"~4Hot~~", "", "\x1b[0;31mHot~"},
      {"~~I", "Anna", "~I"},
      {"Hi ~I!", "Anna", "Hi Anna!"},
      {"Hi ~i!", "Anna", "Hi Anna!"},
      {"~I", "Ann ~I ~C", "Ann ~I ~C"},  // the name is not scanned again
      {"end~", "", "end"},               // a lone ~ at the end is lost
      {"~", "", ""},
      {"a\xFF"
       "b",
       "", "a b"},  // 0xFF in the text shows as a space
      {"~~~~", "", "~~"},
      {"~~~C", "", "~\x1b[1;31m"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(door::ExpandCodes(c.in, c.name, Defaults()), c.want) << c.in;
}

TEST(DoorTildeCodes, GColoursEachCharacterByItsClass) {
  ColorSet c = Marked();
  EXPECT_EQ(door::ExpandCodes("~Gv1.0", "", c), "<L>v<D>1<S>.<D>0");
  // Its own escape sequences, and those the colour codes made, are removed.
  EXPECT_EQ(door::ExpandCodes("~CAb~G\x1b[1;33mZ9", "", c), "<U>A<L>b<U>Z<D>9");
  EXPECT_EQ(door::ExpandCodes("ab~GCD", "", c), "<L>ab<U>CD");
  EXPECT_EQ(door::ExpandCodes("~G~~x", "", c), "<S>~<L>x");
}

TEST(DoorTildeCodes, ATextKeepsAtMost255Characters) {
  std::string text(250, 'x');
  std::string out = door::ExpandCodes(text + "~C" + "tail", "", Defaults());
  EXPECT_EQ(out.size(), 255u);
  EXPECT_EQ(out.substr(250), std::string("\x1b[1;3"));
  // The input itself is a counted string of at most 255.
  EXPECT_EQ(door::ExpandCodes(std::string(300, 'y'), "", Defaults()).size(), 255u);
}

TEST(DoorStripCodes, LeavesWhatTheTextShows) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"~~", "~"},
      {"Hi ~I", "Hi Anna"},
      {"Hi ~i", "Hi "},  // only an upper-case I is the name here
      {"~CRed~1", "Red"},
      {"a\xFF"
       "b",
       "a b"},
      {"tail~", "tail"},
      {"~G~~I", "~I"},
  };
  for (const Case& c : cases) EXPECT_EQ(door::StripCodes(c.in, "Anna"), c.want) << c.in;
}

TEST(DoorStripEscapes, RemovesSequencesAndTurnsCursorForwardIntoSpaces) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"\x1b[13C", "             "}, {"a\x1b[0;31mb", "ab"},
      {"\x1b[2J\x1b[5;10Hx", "x"},   {"\x1b[1;30mgrey\x1b[0m", "grey"},
      {"\x1b[s\x1b[u|", "|"},        {"x\x1b[12", "x"},  // unended: removed to the end
      {"\x1b[5m\x1b[3C>", "   >"},   {"\x1b[1M.", ""},   // "M" is no end here: the whole rest goes
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    door::StripEscapes(text);
    EXPECT_EQ(text, std::string(c.want)) << c.in;
  }
}

TEST(DoorCentering, CountsOnlyVisibleCharacters) {
  EXPECT_EQ(door::CenteredColumn(std::string(74, ' '), ""), 3);
  EXPECT_EQ(door::CenteredColumn("Voting", ""), 37);
  const std::string coloured = "\x1b[1;37mV\x1b[0;37moting";
  EXPECT_EQ(door::CenteredColumn(coloured, ""), 37);
  EXPECT_EQ(door::CenteredColumn("~CVo~~tings", ""), 36);  // "Vo~tings"
  EXPECT_EQ(door::CenteredColumn(std::string(200, 'w'), ""), 1);
}

TEST(DoorCentering, ShowCenteredDrawsColouredTextAtTheVisibleCentre) {
  kittest::KitOnFakes f(true);
  ColorSet colors = Defaults();
  door::TextOutput out(*f.kit, colors);
  out.ShowCentered(colors.UpperColor + "A" + colors.LowerColor + "vailable ~CTopics~~", 6);
  // "Available Topics~" has 17 visible characters: column 40 - 8.
  EXPECT_EQ(f.console->Row(6).substr(31, 17), "Available Topics~");
  EXPECT_EQ(f.console->screen.AttrAt(32, 6), 15);  // UpperColor white
  EXPECT_EQ(f.console->screen.AttrAt(33, 6), 7);   // LowerColor light grey
  EXPECT_EQ(f.console->screen.AttrAt(42, 6), 12);  // ~C light red
  EXPECT_NE(f.line->All().find("\x1b[6;32H"), std::string::npos);
}

TEST(DoorWorkArea, ClearsRowsNineToTwentyAndHomesToRowNine) {
  kittest::KitOnFakes f(true);
  door::TextOutput out(*f.kit, Defaults());
  for (int row = 8; row <= 21; ++row) {
    f.kit->MoveCursor(1, row);
    f.kit->SendString("xxxx");
  }
  out.ClearWorkArea();
  EXPECT_EQ(f.console->Row(8).substr(0, 4), "xxxx");
  for (int row = 9; row <= 20; ++row) EXPECT_EQ(f.console->Row(row).substr(0, 4), "    ") << row;
  EXPECT_EQ(f.console->Row(21).substr(0, 4), "xxxx");
  EXPECT_EQ(f.console->screen.CursorX(), 1);
  EXPECT_EQ(f.console->screen.CursorY(), 9);
}

TEST(DoorColours, BuiltFromTheConfigurationAndNeverPastTheTables) {
  data::ConfigRecord config;
  config.NormalColor = 14;
  config.InputBackColor = 4;
  config.BorderColor = 0x1C;  // not a value the setup writes
  config.BarBackColor = 9;
  ColorSet c = door::BuildColors(config);
  EXPECT_EQ(c.NormalColor, "\x1b[1;33m");
  EXPECT_EQ(c.InputBackColor, "\x1b[41m");  // PC red is ANSI 1
  EXPECT_EQ(c.BorderColor, "\x1b[1;31m");
  EXPECT_EQ(c.BarBackColor, "\x1b[44m");
  EXPECT_EQ(c.ShadeColor, "\x1b[1;34m");  // default 9
}

}  // namespace
