/*
 * Checks that a slot gives back a whole screen state: video bytes, window, cursor and colour. The
 * tests draw on a TextScreen, save it through a ScreenSlots built on that same screen, disturb it
 * and restore. A restore also empties its slot, so a second one must change nothing. Slot numbers
 * 0, 11 and 255 end the program; a fixture turns that end into an exception, so the message left
 * on the screen can be read.
 */
#include "doorkit/screen_slots.h"

#include <gtest/gtest.h>

#include <string>

#include "host/exit.h"
#include "host/text_screen.h"

namespace {

// A screen in the door's state: window rows 1-23, a colour, the cursor
// somewhere, every video byte distinct from its neighbours.
void Prepare(host::TextScreen& screen) {
  // i * 7 alone repeats every 256 bytes; i / 256 shifts each block by one, so byte 0 holds 0 and
  // byte 256 holds 1. A copy restored 256 bytes off would not compare equal.
  for (int i = 0; i < host::kVideoBytes; ++i)
    screen.Video()[i] = static_cast<uint8_t>(i * 7 + i / 256);
  screen.SetWindow(1, 1, 80, 23);
  screen.GotoXY(37, 9);
  screen.SetAttribute(0x1E);
}

TEST(ScreenSlots, RestoreGivesBackScreenCursorAttributeAndWindow) {
  host::TextScreen screen;
  doorkit::ScreenSlots slots(screen);
  Prepare(screen);
  const auto before = screen.Video();

  slots.SaveScreen(7);
  ASSERT_TRUE(slots.Holds(7));
  // Cover everything: the whole screen written over, another window and colour.
  screen.SetWindow(1, 1, 80, 25);
  screen.SetAttribute(0x4F);
  screen.ClearWindow();
  // One short of the 2000 cells: writing the last one too would carry the cursor past the end of
  // the window.
  for (int i = 0; i < 80 * 25 - 1; ++i) screen.Write('#');
  screen.SetWindow(11, 6, 60, 20);
  screen.GotoXY(3, 4);
  screen.SetAttribute(0x70);

  slots.RestoreScreen(7);
  EXPECT_TRUE(screen.Video() == before);
  EXPECT_EQ(screen.WindowLeft(), 1);
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowRight(), 80);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(screen.CursorX(), 37);
  EXPECT_EQ(screen.CursorY(), 9);
  EXPECT_EQ(screen.Attribute(), 0x1E);
  EXPECT_FALSE(slots.Holds(7));
}

TEST(ScreenSlots, SlotsAreIndependentAndASaveReplaces) {
  host::TextScreen screen;
  doorkit::ScreenSlots slots(screen);
  screen.Write("first");
  slots.SaveScreen(1);
  screen.GotoXY(1, 1);
  screen.Write("secnd");
  slots.SaveScreen(10);
  screen.GotoXY(1, 1);
  screen.Write("third");
  slots.SaveScreen(1);  // replaces "first"
  screen.ClearWindow();

  // Slot 10 must bring back "secnd" although slot 1 was saved after it; slot 1 must then give 't',
  // since 'f' would mean the first save survived.
  slots.RestoreScreen(10);
  EXPECT_EQ(screen.CharAt(1, 1), 's');
  slots.RestoreScreen(1);
  EXPECT_EQ(screen.CharAt(1, 1), 't');
  EXPECT_EQ(screen.CursorX(), 6);
}

TEST(ScreenSlots, RestoringAnEmptySlotDoesNothing) {
  host::TextScreen screen;
  doorkit::ScreenSlots slots(screen);
  Prepare(screen);
  slots.SaveScreen(4);
  slots.RestoreScreen(4);
  screen.SetWindow(5, 5, 50, 20);
  screen.GotoXY(2, 3);
  screen.SetAttribute(0x21);
  screen.Write('Q');

  slots.RestoreScreen(4);  // emptied by the first restore
  slots.RestoreScreen(5);  // never saved
  // GotoXY counts from the window's corner and CharAt from the screen's: column 5 + 2 - 1 = 6, row
  // 5 + 3 - 1 = 7.
  EXPECT_EQ(screen.CharAt(6, 7), 'Q');
  EXPECT_EQ(screen.WindowLeft(), 5);
  EXPECT_EQ(screen.CursorX(), 3);
  EXPECT_EQ(screen.Attribute(), 0x21);
}

class RangeMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    // Throwing from the hook unwinds out of the slot call, so the test goes on and can read the
    // exit code. TearDown must clear the hook, or later tests would inherit it.
    host::SetEndHook([](int code) { throw host::ProgramEnded{code}; });
    screen.SetWindow(1, 1, 80, 23);
    screen.SetAttribute(0x1F);
  }
  void TearDown() override { host::SetEndHook(nullptr); }

  std::string Row(int row, int from, size_t length) const {
    std::string text;
    for (size_t i = 0; i < length; ++i)
      text.push_back(static_cast<char>(screen.CharAt(from + static_cast<int>(i), row)));
    return text;
  }

  // Must stay declared before slots, which is built from it.
  host::TextScreen screen;
  doorkit::ScreenSlots slots{screen};
};

TEST_F(RangeMessage, OutOfRangeSlotsEndTheProgramWithTheirMessage) {
  struct Case {
    bool save;
    uint8_t slot;
    int column;
    std::string message;
  };
  const Case cases[] = {
      {true, 0, 19, " Save_Screen ptr 0 out of range, cannot save! "},
      {true, 11, 19, " Save_Screen ptr 11 out of range, cannot save! "},
      {false, 11, 18, " Restore_Screen ptr 11 out of range, cannot restore! "},
      {false, 0, 18, " Restore_Screen ptr 0 out of range, cannot restore! "},
      {true, 255, 19, " Save_Screen ptr 255 out of range, cannot save! "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    screen.ClearWindow();
    screen.SetAttribute(0x1F);
    // No case expects -1, so a call that returns without ending the program fails the check for 0.
    int code = -1;
    try {
      if (c.save)
        slots.SaveScreen(c.slot);
      else
        slots.RestoreScreen(c.slot);
    } catch (const host::ProgramEnded& ended) {
      code = ended.code;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Row(12, c.column, c.message.size()), c.message);
    EXPECT_EQ(screen.CharAt(c.column - 1, 12), ' ');
    EXPECT_EQ(screen.AttrAt(c.column, 12), 7);
    // No line end after the message.
    EXPECT_EQ(screen.CursorY(), 12);
    // Slot 0's save message has 46 characters from column 19, so the cursor stands at 65.
    EXPECT_EQ(screen.CursorX(), c.column + static_cast<int>(c.message.size()));
  }
}

}  // namespace
