/*
 * Checks that a text screen keeps its output and cursor inside a window of rows 1 to 23, with
 * columns and rows counted from 1.
 */
#include "host/text_screen.h"

#include <gtest/gtest.h>

namespace {

TEST(TextScreen, WritingPastTheWindowEdgeWrapsAndTheLastRowScrolls) {
  host::TextScreen screen;
  screen.SetWindow(1, 1, 80, 23);
  screen.GotoXY(80, 23);
  screen.Write('A');
  EXPECT_EQ(screen.CharAt(80, 22), 'A');  // scrolled up by one
  EXPECT_EQ(screen.CursorX(), 1);
  EXPECT_EQ(screen.CursorY(), 23);
  EXPECT_EQ(screen.CharAt(1, 24), ' ');  // the row below the window is untouched
}

TEST(TextScreen, GotoOutsideTheWindowLeavesTheCursor) {
  host::TextScreen screen;
  screen.SetWindow(1, 1, 80, 23);
  screen.GotoXY(5, 6);
  // Column 80 would fit, but row 30 doesn't, so neither coordinate is taken.
  screen.GotoXY(80, 30);
  EXPECT_EQ(screen.CursorX(), 5);
  EXPECT_EQ(screen.CursorY(), 6);
}

}  // namespace
