// The general options and the colour screen end to end: what the sysop
// types reaches PLARK.CFG.

#include <string>

#include "setup_e2e.h"

namespace harness {
namespace {

// Sends `keys` and waits until (column, row) shows `text`.
::testing::AssertionResult TypeAndSee(Side& con, const std::string& keys, const std::string& text,
                                      int column, int row) {
  con.Send(keys);
  return con.WaitForText(text, column, row);
}

TEST(SetupGeneralOptions, EveryFieldIsEditedWithinItsLimitsAndSaved) {
  TempDir dir;
  DoorProcess setup(SetupIn(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(WaitForMainMenu(con));
  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitForText("Profanity Filter: [OFF]", 24, 19));
  EXPECT_TRUE(con.WaitForText("Max # of Booths : [20   ]", 24, 20));
  EXPECT_TRUE(con.WaitForText("Max # of Answers: [12   ]", 24, 21));
  EXPECT_TRUE(con.WaitForText("Inactivity Days : [60 ]", 24, 22));
  EXPECT_TRUE(con.WaitForText("Min. Sec. to Add: [0    ]", 24, 23));
  EXPECT_TRUE(con.WaitForText("[F1=Help]", 50, 24));

  ASSERT_TRUE(TypeAndSee(con, "a", "ON ", 43, 19));
  // B with 20 shown: 5 gives 205.
  con.Send("b");
  ASSERT_TRUE(con.WaitForText("20", 43, 20));
  ASSERT_TRUE(TypeAndSee(con, "5", "205", 43, 20));
  ASSERT_TRUE(TypeAndSee(con, "\r", "205  ", 43, 20));
  // Each field: its key, then the keys typed into it and what it shows after.
  struct Edit {
    const char* field;
    const char* keys;
    const char* shown;
    int row;
  };
  const Edit edits[] = {
      {"b",
       "\x19"
       "100081\r",
       "10008", 20},  // a digit beyond 10008 is refused
      {"c",
       "\x19"
       "99\r",
       "9    ", 21},  // C and D stop at 64
      {"c",
       "\x19"
       "62\x7f"
       "3\r",
       "63   ", 21},  // DEL erases as Backspace does
      {"c",
       "\x19"
       "640\r",
       "64   ", 21},
      {"d",
       "\x19"
       "65\r",
       "6  ", 22},
      {"D",
       "\x19"
       "64\r",
       "64 ", 22},
      {"e",
       "\x19"
       "655359\r",
       "65535", 23},
      {"d", "\b\b\r", "64 ", 22},  // no digits left, or Esc, keeps the old value
      {"d",
       "\x19"
       "5",
       "5  ", 22},  // and Esc, next, puts 64 back
  };
  for (const Edit& e : edits) {
    con.Send(e.field);
    ASSERT_TRUE(WaitForFieldCursor(con, e.row));
    ASSERT_TRUE(TypeAndSee(con, e.keys, e.shown, 43, e.row)) << e.field << " " << Escaped(e.keys);
  }
  con.SendKey(Key::Esc);
  ASSERT_TRUE(con.WaitForText("64 ", 43, 22));

  con.SendKey(Key::Esc);  // leaves the window
  ASSERT_TRUE(con.WaitUntil(
      [](const VTerminal& t) {
        for (int row = 18; row <= 24; ++row)
          if (!t.RowTrimmed(row).empty()) return false;
        return true;
      },
      "rows 18-24 cleared"));
  EXPECT_TRUE(WaitForBar(con, 1));
  con.SendKey(Key::Esc);
  ASSERT_EQ(setup.WaitForExit(), 0);
  data::ConfigRecord saved = DecodeConfig(dir.ReadFile("PLARK.CFG"));
  EXPECT_EQ(saved.ProfanityFilter, 1);
  EXPECT_EQ(saved.MaxBooths, 10008);
  EXPECT_EQ(saved.MaxAnswers, 64);
  EXPECT_EQ(saved.InactivityDays, 64);
  EXPECT_EQ(saved.MinSecToAdd, 65535);
}

TEST(SetupGeneralOptions, TheReservedBytesOfAnExistingFileSurvive) {
  TempDir dir;
  data::ConfigRecord config;
  config.Reserved20.fill(0xA5);
  config.Reserved70[0] = 7;
  config.Reserved70[185] = 200;
  config.InactivityDays = 3;
  dir.WriteFile("PLARK.CFG", EncodeConfig(config));
  DoorProcess setup(SetupIn(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(WaitForMainMenu(con));
  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitForText("Inactivity Days : [3  ]", 24, 22));
  con.SendKey(Key::Enter);
  ASSERT_TRUE(WaitForBar(con, 1));
  con.SendKey(Key::Esc);
  ASSERT_EQ(setup.WaitForExit(), 0);
  EXPECT_EQ(DecodeConfig(dir.ReadFile("PLARK.CFG")), config);
}

// The cell of a colour screen label's element, and the colour it must show.
TEST(SetupColours, StepsWrapEscRestoresEnterKeeps) {
  TempDir dir;
  data::ConfigRecord config;
  config.ShadeColor = 15;
  config.BarBackColor = 7;
  dir.WriteFile("PLARK.CFG", EncodeConfig(config));
  DoorProcess setup(SetupIn(dir));
  Side& con = setup.Console();
  ASSERT_TRUE(WaitForMainMenu(con));
  con.SendKey(Key::Down);
  ASSERT_TRUE(WaitForBar(con, 2, 7));
  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitForText("[Enter] Save  [F1] Help  [Esc] Restore", 2, 25));
  ASSERT_TRUE(con.WaitForText("(a)", 12, 5));
  EXPECT_TRUE(con.WaitForText("(r)", 40, 20));
  EXPECT_TRUE(con.WaitForText("Sample Input: test", 24, 19));
  EXPECT_EQ(con.Screen().Fg(17, 9), 15);  // the shading of row 9: ShadeColor

  // E: 15 steps to 1, never 0; M: 7 steps to 0. The picture follows at once.
  con.Send("e");
  ASSERT_TRUE(con.WaitUntil([](const VTerminal& t) { return t.Fg(17, 9) == 1; }, "shade 1"));
  con.Send("m");
  ASSERT_TRUE(con.WaitUntil([](const VTerminal& t) { return t.Bg(30, 12) == 0; }, "bar back 0"));
  con.Send("j");  // NormalColor 15 -> 1: the menu items
  ASSERT_TRUE(con.WaitUntil([](const VTerminal& t) { return t.Fg(30, 11) == 1; }, "normal 1"));
  con.Send("sz9");  // keys without a colour change nothing
  ASSERT_TRUE(WaitForKeysDone(con));
  EXPECT_EQ(con.Screen().Fg(30, 11), 1);

  // Esc puts back the colours of entry; the colour screen stays.
  con.SendKey(Key::Esc);
  ASSERT_TRUE(
      con.WaitUntil([](const VTerminal& t) { return t.Fg(17, 9) == 15 && t.Fg(30, 11) == 15; },
                    "colours of entry"));
  EXPECT_TRUE(con.Screen().ShowsAt("(a)", 12, 5));
  con.Send("ee");  // 15 -> 1 -> 2
  ASSERT_TRUE(con.WaitUntil([](const VTerminal& t) { return t.Fg(17, 9) == 2; }, "shade 2"));
  // Enter keeps them and clears the colour screen's rows.
  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitUntil(
      [](const VTerminal& t) { return t.RowTrimmed(25).empty() && t.RowTrimmed(19).empty(); },
      "colour rows cleared"));
  EXPECT_EQ(con.Screen().Fg(17, 9), 2);
  EXPECT_TRUE(WaitForBar(con, 2, 7));
  EXPECT_TRUE(con.Screen().Find("(a)") == std::nullopt);
  con.SendKey(Key::Esc);
  ASSERT_EQ(setup.WaitForExit(), 0);
  data::ConfigRecord saved = DecodeConfig(dir.ReadFile("PLARK.CFG"));
  EXPECT_EQ(saved.ShadeColor, 2);
  EXPECT_EQ(saved.BarBackColor, 7);
  EXPECT_EQ(saved.NormalColor, 15);
}

}  // namespace
}  // namespace harness
