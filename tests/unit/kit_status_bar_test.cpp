// The sysop's status bar: its three pages and the time left.

#include <gtest/gtest.h>

#include "doorkit/kit.h"
#include "kit_fakes.h"

namespace {

TEST(KitStatusBar, FormatTimeLeft) {
  struct Case {
    double seconds;
    const char* want;
  };
  // Fractions of a second are cut off, so 59.9 shows 59. 4000 s is one hour (3600), six minutes
  // (360) and 40 s. Time already overdrawn shows as zero instead of a negative figure.
  const Case cases[] = {
      {3600, "01:00:00"},       {59.9, "00:00:59"},      {4000, "01:06:40"},
      {0, "00:00:00"},          {12 * 3600, "12:00:00"},  // 12 stays 12
      {13 * 3600, "01:00:00"},                            // above 12 loses 12
      {49 * 3600, "37:00:00"},                            // only once
      {125 * 3600, "11:00:00"},                           // 113 shows its first two digits
      {-5, "00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(doorkit::FormatTimeLeft(c.seconds), c.want) << c.seconds;
}

TEST(KitStatusBar, TwoDigits) {
  EXPECT_EQ(doorkit::TwoDigits(5), "05");
  EXPECT_EQ(doorkit::TwoDigits(42), "42");
  // A longer number keeps its first two digits, not its last two, which is how 113 hours come to
  // be shown as 11.
  EXPECT_EQ(doorkit::TwoDigits(123), "12");
  EXPECT_EQ(doorkit::TwoDigits(0), "00");
}

// A remote call with one hour allowed on node 3. The status rows 24 and 25 lie below the door's
// window of 23 rows, so the tests read them by absolute row.
struct StatusFixture : kittest::KitOnFakes {
  StatusFixture() : KitOnFakes(true) {
    kit->Info.TimeAllowed = 3600;
    kit->Info.NodeNumber = 3;
  }
  std::string Row24() { return console->Row(24); }
  std::string Row25() { return console->Row(25); }
};

TEST(KitStatusBar, PageOneHoldsNameTimeTitleAndSpeed) {
  StatusFixture f;
  f.kit->Info.ProgramTitle = "Pollark v1.00a";
  // Of 3600 s, 3539.5 are left, shown as 58 minutes and 59 seconds. The half second keeps the
  // result clear of a whole-second boundary.
  f.clock.Advance(60.5);
  f.kit->RefreshStatus();
  std::string row24 = f.Row24(), row25 = f.Row25();
  // The name is padded to 54 columns, the label takes 16 and the time 8, which makes 78. The
  // second row reaches the same width with 58 + 12 + 8, so both values start at column 71.
  EXPECT_EQ(row24.substr(0, 54), "John Smith" + std::string(44, ' '));
  EXPECT_EQ(row24.substr(54, 16), "[F3=Help] Time: ");
  EXPECT_EQ(row24.substr(70, 8), "00:58:59");
  EXPECT_EQ(row25.substr(0, 58), "Pollark v1.00a (Node 3)" + std::string(35, ' '));
  EXPECT_EQ(row25.substr(58, 12), "[DOS] BPS : ");
  EXPECT_EQ(row25.substr(70, 8), "   38400");
  EXPECT_EQ(row25.substr(78), "  ");
  for (int col = 1; col <= 79; ++col) {
    EXPECT_EQ(f.console->screen.AttrAt(col, 24), 0x1F);
    EXPECT_EQ(f.console->screen.AttrAt(col, 25), 0x1F);
  }
  EXPECT_EQ(f.console->screen.AttrAt(80, 25), 7);  // column 80 of row 25 is never written
  EXPECT_TRUE(f.line->All().empty());              // nothing of it reaches the caller
}

TEST(KitStatusBar, PageOneWithoutTitleShowsTheNode) {
  StatusFixture f;
  f.kit->Info.TaskerName = "DESQview";
  std::array<std::string, 2> rows = f.kit->StatusPage(1);
  // The longer tasker name takes its room from the padding on the left: the label grows from 12 to
  // 17 columns, so the text before it shrinks from 58 to 53 and the speed stays in its place.
  EXPECT_EQ(rows[1].substr(0, 53), "Node: 3" + std::string(46, ' '));
  EXPECT_EQ(rows[1].substr(53, 17), "[DESQview] BPS : ");
  EXPECT_EQ(rows[0].size(), 78u);
  EXPECT_EQ(rows[1].size(), 78u);
}

TEST(KitStatusBar, PageTwoHoldsLocationAnsiSecurityAndPort) {
  StatusFixture f;
  f.kit->Info.UserLocation = "Springfield";
  f.kit->Info.SecurityLevel = 65535;
  f.kit->Info.ComPort = 2;
  f.kit->Info.AnsiEnabled = false;
  // StatusPage returns the two rows as text without regard to the page on display, so the test
  // needs no refresh. In both rows the left part is padded to 64 columns and the right part fills
  // 14.
  std::array<std::string, 2> rows = f.kit->StatusPage(2);
  EXPECT_EQ(rows[0],
            "Location: " + std::string("Springfield") + std::string(43, ' ') + "ANSI:      Off");
  EXPECT_EQ(rows[1], "Security: 65535" + std::string(49, ' ') + "Port:        2");
}

TEST(KitStatusBar, PageThreeIsTheKeyHelp) {
  StatusFixture f;
  std::array<std::string, 2> rows = f.kit->StatusPage(3);
  // The help names the keys WaitKey acts on, so a change to what a function key does has to be
  // made in this text too.
  EXPECT_EQ(rows[0], " F1 Info Bar    F2 Info Bar 2  F3 Hotkeys     F4 Forced Exit   F5 Beep User");
  EXPECT_EQ(rows[1],
            " F6 Disconnect  F7 Line Noise  F8 DOS Shell   F9 Tasker Setup  F10 Chat Mode");
}

TEST(KitStatusBar, WritingARowLeavesTheDoorWindowAsItWas) {
  StatusFixture f;
  host::TextScreen& screen = f.console->screen;
  // Position, colours and cursor shape are set to values unlike the fixture's, so that a status
  // write that resets them instead of restoring them is caught.
  screen.GotoXY(12, 7);
  screen.SetAttribute(0x4E);
  screen.SetCursor(host::CursorShape::Underline);
  // A long title pushes the row right; it is cut at column 79 rather than
  // wrapping into the screen or scrolling it.
  f.kit->WriteStatusLine(2, std::string(100, 'T'));
  // Written over the row of Ts, starting at column 47, which is index 46 in the string Row25
  // returns. The 46 Ts before it must remain.
  f.kit->WriteStatusText(47, 25, 0x9A, "USER ON HOLD");
  EXPECT_EQ(screen.CursorX(), 12);
  EXPECT_EQ(screen.CursorY(), 7);
  EXPECT_EQ(screen.Attribute(), 0x4E);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(screen.Cursor(), host::CursorShape::Underline);
  EXPECT_EQ(f.Row25().substr(0, 46), std::string(46, 'T'));
  EXPECT_EQ(f.Row25().substr(46, 12), "USER ON HOLD");
  EXPECT_EQ(screen.AttrAt(47, 25), 0x9A);
  // Index 79 is column 80: although 100 characters were given, the last cell of the row stays
  // blank.
  EXPECT_EQ(f.Row25()[79], ' ');
  EXPECT_EQ(screen.CharAt(1, 1), ' ');  // nothing scrolled
}

}  // namespace
