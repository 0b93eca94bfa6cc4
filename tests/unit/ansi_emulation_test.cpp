// The local ANSI emulation, pinned case by case: the bytes pushed in, then
// the cells, cursor and attribute that must come out.
#include "doorkit/ansi_emulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "doorkit/ansi_music.h"
#include "host/speaker.h"
#include "host/text_screen.h"

namespace {

// A string literal rather than a char, so it joins its neighbours at compile time: ESC "[2J" is
// one four-byte string.
#define ESC "\033"

// Keeps what would be played instead of sounding it. A rest goes into the same list with 0 Hz, so
// the order of tones and rests can be checked too.
struct RecordingSpeaker : host::Speaker {
  std::vector<host::SpeakerEvent> events;
  void Tone(double hz, double seconds) override { events.push_back({hz, seconds}); }
  void Rest(double seconds) override { events.push_back({0, seconds}); }
};

// A run of expected cells, one byte of text per cell, going right from col. The attribute holds
// for the whole run, so a change of colour needs a second entry.
struct Cells {
  int col, row;
  std::string text;
  int attr;  // -1: not checked
};

// One input and the state expected once it has been consumed. 0 can mark an unchecked cursor
// because columns and rows count from 1; an attribute may really be 0, so its mark is -1.
struct Case {
  const char* name;
  std::string input;
  int x, y;  // cursor inside the window; 0: not checked
  int attr;  // -1: not checked
  std::vector<Cells> cells;
};

// The door's window (rows 1-23) on a screen of dots, so that clearing shows.
struct Terminal {
  Terminal() : music(speaker), emulation(screen, &music) {
    // Video memory holds pairs of character and attribute bytes. The dots go in before the window
    // is set, so those in row 24 stay and show whether a clear or scroll stopped at row 23.
    for (int i = 0; i < host::kVideoBytes; i += 2) {
      screen.Video()[i] = '.';
      screen.Video()[i + 1] = 7;
    }
    screen.SetWindow(1, 1, 80, 23);
    // The cases count on this start: "ESC[5m alone changes nothing" expects 0x07 because of it.
    screen.SetAttribute(7);
  }

  // Feeds the input in one call and compares only the final state. The checks are EXPECTs, so one
  // run reports every mismatch of a case, with the case's name from the trace.
  void Check(const Case& c) {
    SCOPED_TRACE(c.name);
    emulation.EmulateText(c.input);
    if (c.x != 0) {
      EXPECT_EQ(screen.CursorX(), c.x);
    }
    if (c.y != 0) {
      EXPECT_EQ(screen.CursorY(), c.y);
    }
    if (c.attr >= 0) {
      EXPECT_EQ(screen.Attribute(), c.attr) << std::hex << "attr 0x" << int(screen.Attribute());
    }
    for (const Cells& cells : c.cells)
      for (size_t i = 0; i < cells.text.size(); ++i) {
        // There is no wrapping at column 80 here, so an expected text has to fit in its row.
        const int col = cells.col + static_cast<int>(i);
        EXPECT_EQ(screen.CharAt(col, cells.row), static_cast<uint8_t>(cells.text[i]))
            << "char at " << col << "," << cells.row;
        if (cells.attr >= 0) {
          EXPECT_EQ(screen.AttrAt(col, cells.row), cells.attr)
              << "attr at " << col << "," << cells.row;
        }
      }
  }

  // The order of these members matters: music is built on speaker, and emulation on screen and
  // music, so each must be declared after what it uses.
  host::TextScreen screen;
  RecordingSpeaker speaker;
  doorkit::AnsiMusic music;
  doorkit::AnsiEmulation emulation;
};

// Each case gets a new Terminal, so bold, blink, a saved cursor or a half-collected sequence can't
// leak into the next one.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Terminal terminal;
    terminal.Check(c);
  }
}

// Tab writes at least one space and stops at a multiple of 8: from column 1 it fills 1-7 and X
// lands in 8; from column 8 it fills 8-15 and X lands in 16. In "AB\rC\nD" the C overwrites A, and
// LF keeps column 2, so D stands below B.
TEST(AnsiEmulation, PlainCharactersAndControls) {
  RunCases({
      {"text in the attribute", "Hi", 3, 1, 7, {{1, 1, "Hi", 7}}},
      {"CR returns, LF only goes down", "AB\rC\nD", 3, 2, -1, {{1, 1, "CB", -1}, {1, 2, ".D", -1}}},
      {"BS moves left erasing nothing", "AB\bC\b\b\b", 1, 1, -1, {{1, 1, "AC.", -1}}},
      {"control characters are glyphs", "\001\016\x1f", 4, 1, -1, {{1, 1, "\001\016\x1f", -1}}},
      {"LF on the window's last row scrolls it",
       ESC "[23;1HX\n",
       2,
       23,
       -1,
       {{1, 22, "X", -1}, {1, 23, " ", -1}, {1, 24, ".", -1}}},
      {"tab at column 1 writes 7 spaces", "\tX", 9, 1, -1, {{1, 1, "       X", 7}}},
      {"tab at column 8 writes 8 spaces", "1234567\tX", 17, 1, -1, {{8, 1, "        X", 7}}},
      {"tab at column 16 goes on to 24", ESC "[1;16H\t", 24, 1, -1, {{16, 1, "        .", -1}}},
      {"form feed clears the window only",
       ESC "[44mAB\f",
       1,
       1,
       0x17,
       {{1, 1, "  ", 0x17}, {80, 23, " ", 0x17}, {1, 24, ".", 7}}},
  });
}

// Parameter 2 clears whether the final letter is J or m. In the ESC[K case the cursor stands at 6
// after ABCDE, goes back 3 to column 3, and columns 3-80 turn 0x47, grey on red.
TEST(AnsiEmulation, ClearingThroughParameterTwo) {
  RunCases({
      {"ESC[2J clears in the current attribute",
       "AB" ESC "[44m" ESC "[2J",
       1,
       1,
       0x17,
       {{1, 1, "  ", 0x17}, {80, 23, " ", 0x17}, {1, 24, ".", 7}}},
      {"ESC[2m clears as well", "AB" ESC "[2m", 1, 1, 7, {{1, 1, "  ", 7}, {80, 23, " ", 7}}},
      {"ESC[0J erases nothing and resets",
       ESC "[1;33;44mAB" ESC "[0J",
       3,
       1,
       7,
       {{1, 1, "AB", 0x1E}}},
      {"ESC[K clears to the row's end in the attribute",
       "ABCDE" ESC "[3D" ESC "[41m" ESC "[K",
       3,
       1,
       -1,
       {{1, 1, "AB", 7}, {3, 1, "   ", 0x47}, {80, 1, " ", 0x47}, {1, 2, ".", 7}}},
      {"ESC[k likewise", "ABCDE" ESC "[3D" ESC "[k", 3, 1, -1, {{1, 1, "AB   ", 7}}},
  });
}

// Expected values are PC attributes, where red and blue swap places against ANSI: 31 gives 4 and
// 34 gives 1. So ESC[1;33;44m is 6 + 8 for bright yellow on background 1, 0x1E.
TEST(AnsiEmulation, Colours) {
  // Blink is only remembered by ESC[5m and shows as bit 0x80 with the next colour. A lone 0 ends
  // it, but a 0 beside a colour does not: ESC[345m is read as 34 and 5, and the following
  // ESC[0;33m gives 0x80 + 6 = 0x86.
  RunCases({
      {"ESC[0;1m white on black", ESC "[31;42m" ESC "[0;1m", 0, 0, 0x0F, {}},
      {"ESC[0;1;44m white on blue", ESC "[31;42m" ESC "[0;1;44m", 0, 0, 0x1F, {}},
      {"ESC[1m after ESC[0;34m light blue", ESC "[0;34m" ESC "[1m", 0, 0, 0x09, {}},
      {"ESC[1;31m bright red", ESC "[1;31m", 0, 0, 0x0C, {}},
      {"ESC[0;34;47m blue on white", ESC "[0;34;47m", 0, 0, 0x71, {}},
      {"ESC[m brightens the current colour", ESC "[0;32m" ESC "[m", 0, 0, 0x0A, {}},
      {"ESC[J brightens the current colour", ESC "[0;32m" ESC "[J", 0, 0, 0x0A, {}},
      {"unsupported parameters alone brighten", ESC "[0;36m" ESC "[7m", 0, 0, 0x0B, {}},
      {"ESC[5;31m blinking red", ESC "[5;31m", 0, 0, 0x84, {}},
      {"ESC[5m alone changes nothing", ESC "[5m", 0, 0, 0x07, {}},
      {"ESC[0m ends blinking", ESC "[5m" ESC "[0m" ESC "[31m", 0, 0, 0x04, {}},
      {"ESC[0;37m keeps blinking", ESC "[5m" ESC "[0;37m", 0, 0, 0x87, {}},
      {"reset with blink on and no colour", ESC "[5m" ESC "[0;44m", 0, 0, 0x97, {}},
      {"background keeps the foreground", ESC "[0;35m" ESC "[46m", 0, 0, 0x35, {}},
      {"two digits only: 345 is 34 then 5", ESC "[345m" ESC "[0;33m", 0, 0, 0x86, {}},
      {"empty parameters are skipped", ESC "[1;;5m" ESC "[32m", 0, 0, 0x8A, {}},
      {"colour bytes reach the cells", ESC "[1;33;44mX", 0, 0, -1, {{1, 1, "X", 0x1E}}},
  });
}

// A move that would leave the window is dropped whole, not cut short at the edge as an xterm does.
// From column 1, ESC[79C reaches 80, but ESC[80C would reach 81 and leaves the cursor at 1.
TEST(AnsiEmulation, CursorMovement) {
  RunCases({
      {"ESC[3A at row 2 stays", ESC "[2;5H" ESC "[3A", 5, 2, -1, {}},
      {"ESC[A goes up one", ESC "[2;5H" ESC "[A", 5, 1, -1, {}},
      {"ESC[100C moves ten (two digits only)", ESC "[100C", 11, 1, -1, {}},
      {"ESC[C moves one", ESC "[C", 2, 1, -1, {}},
      {"ESC[80C would pass column 80", ESC "[80C", 1, 1, -1, {}},
      {"ESC[79C reaches column 80", ESC "[79C", 80, 1, -1, {}},
      {"ESC[4D at column 3 stays", ESC "[1;3H" ESC "[4D", 3, 1, -1, {}},
      {"ESC[2D at column 3", ESC "[1;3H" ESC "[2D", 1, 1, -1, {}},
      {"ESC[5B goes down five", ESC "[5B", 1, 6, -1, {}},
      {"ESC[23B lands below the window", ESC "[23B", 1, 1, -1, {}},
      {"ESC[5;10H", ESC "[5;10H", 10, 5, -1, {}},
      {"ESC[H", ESC "[5;10H" ESC "[H", 1, 1, -1, {}},
      {"ESC[;7H", ESC "[5;10H" ESC "[;7H", 7, 1, -1, {}},
      {"ESC[12H", ESC "[5;10H" ESC "[12H", 1, 12, -1, {}},
      {"ESC[12;34f", ESC "[12;34f", 34, 12, -1, {}},
      {"ESC[24;1H is below the window", ESC "[5;10H" ESC "[24;1H", 10, 5, -1, {}},
      {"ESC[5;81H is past the right edge", ESC "[5;10H" ESC "[5;81H", 10, 5, -1, {}},
      {"ESC[s text ESC[u", ESC "[7;9H" ESC "[sHello" ESC "[u", 9, 7, -1, {{9, 7, "Hello", 7}}},
      {"ESC[u before any save is ignored", ESC "[7;9H" ESC "[u", 9, 7, -1, {}},
  });
}

// CR inside a sequence only abandons it and doesn't move the cursor, so the C after "AB" lands in
// column 3. Form feed and tab act at once while collecting goes on: the 3 before and the 1 after
// them still make 31, red.
TEST(AnsiEmulation, SequenceBoundaries) {
  // In the music case, ESC[MC counts as cursor right by one, which leaves the dot in column 1
  // before "DE". With ESC[1 ESC[2C the cursor moves one column, not two, since the 1 collected
  // first still counts.
  RunCases({
      {"ESC x: the ESC glyph, the x dropped", "A" ESC "xB", 4, 1, -1, {{1, 1, "A\033B", 7}}},
      {"CR abandons a sequence, showing nothing", "AB" ESC "[12\rC", 4, 1, -1, {{1, 1, "ABC", 7}}},
      {"no trace of an abandoned sequence", ESC "[1\r" ESC "[2C", 3, 1, 7, {}},
      {"form feed inside a sequence clears and collecting goes on",
       "AB" ESC "[3\f1m",
       1,
       1,
       0x04,
       {{1, 1, "  ", 7}}},
      {"tab inside a sequence is written", ESC "[3\t1m", 8, 1, 0x04, {}},
      {"M does not end a sequence",
       ESC "[M"
           "xyz" ESC "[0m",
       1,
       1,
       -1,
       {{1, 1, "...", -1}}},
      {"ESC inside a sequence then a letter", ESC "[1" ESC "yQ", 3, 1, -1, {{1, 1, "\033Q", -1}}},
      {"ESC inside a sequence keeps what was collected", ESC "[1" ESC "[2C", 2, 1, -1, {}},
      {"music ends at an upper-case C and the rest is text",
       ESC "[MCDE\016",
       5,
       1,
       -1,
       {{1, 1, ".DE\016", -1}}},
      {"lower-case f is a final character too", ESC "[Mfab\016", 4, 1, -1, {{1, 1, "ab\016", -1}}},
  });
}

// Tab looks for a multiple of 8, which columns 1-5 don't have, so the column alone can't end its
// loop. That EmulateText returns at all is the main check; the row shows that the spaces wrapped.
TEST(AnsiEmulation, TabInAWindowNarrowerThanATabStopEnds) {
  Terminal t;
  t.screen.SetWindow(1, 1, 5, 23);
  t.emulation.EmulateText("\tX");
  EXPECT_FALSE(t.screen.CursorX() % 8 == 0);  // no column 8 in this window
  EXPECT_GE(t.screen.CursorY(), 2);
}

TEST(AnsiEmulation, EscNotFollowedByBracketClearsBoldAndBlink) {
  Terminal t;
  t.emulation.EmulateText(ESC "[1m" ESC "[5m");
  // Asserted first, because the checks below would prove nothing if the flags had not been set.
  ASSERT_TRUE(t.emulation.Bold());
  ASSERT_TRUE(t.emulation.Blink());
  t.emulation.EmulateText(ESC "x");
  EXPECT_FALSE(t.emulation.Bold());
  EXPECT_FALSE(t.emulation.Blink());
  EXPECT_FALSE(t.emulation.InEscape());
  EXPECT_TRUE(t.emulation.EscBuffer().empty());
}

TEST(AnsiEmulation, AnOverflowingSequenceIsShownAsText) {
  Terminal t;
  // 255 characters are kept ("[" and 254 x); the final "m" is lost.
  t.emulation.EmulateText(ESC "[" + std::string(300, 'x') + "m");
  // The 46 surplus x's are dropped along with the m: the 255 kept characters fill rows 1-3 and 15
  // cells of row 4, column 16 still shows its dot, and the cursor goes on to the start of row 5.
  EXPECT_FALSE(t.emulation.InEscape());
  EXPECT_EQ(t.screen.CharAt(1, 1), '[');
  EXPECT_EQ(t.screen.CharAt(2, 1), 'x');
  EXPECT_EQ(t.screen.CharAt(15, 4), 'x');  // 255 = 3 x 80 + 15
  EXPECT_EQ(t.screen.CharAt(16, 4), '.');
  EXPECT_EQ(t.screen.CursorX(), 1);
  EXPECT_EQ(t.screen.CursorY(), 5);
  t.emulation.EmulateText("ok");
  EXPECT_EQ(t.screen.CharAt(1, 5), 'o');
}

// A quarter note at tempo 120 lasts 500 ms, 7/8 of it tone (437.5) and 1/8 rest (62.5), both cut
// to whole milliseconds. The note is E because A, B, C and D are cursor letters and would end the
// sequence early.
TEST(AnsiEmulation, MusicSequenceGoesToTheSpeaker) {
  Terminal t;
  t.emulation.EmulateText("A" ESC "[MT120 L4 E\016B");
  ASSERT_EQ(t.speaker.events.size(), 2u);
  EXPECT_EQ(t.speaker.events[0].hz, 1248);
  EXPECT_EQ(std::lround(t.speaker.events[0].seconds * 1000), 437);
  EXPECT_EQ(t.speaker.events[1].hz, 0);
  EXPECT_EQ(std::lround(t.speaker.events[1].seconds * 1000), 62);
  EXPECT_EQ(t.screen.CharAt(1, 1), 'A');  // the music text itself is not shown
  EXPECT_EQ(t.screen.CharAt(2, 1), 'B');
}

// The C is taken as cursor right, so the sequence is over before Ctrl-N and no tune is handed on.
TEST(AnsiEmulation, MusicEndingAtAFinalCharacterPlaysNothing) {
  Terminal t;
  t.emulation.EmulateText(ESC "[MT120C\016");
  EXPECT_TRUE(t.speaker.events.empty());
}

// The music pointer may be null. X in column 1 shows that neither the tune nor its Ctrl-N took up
// a cell.
TEST(AnsiEmulation, WithoutMusicAMusicSequenceIsSilentAndHidden) {
  host::TextScreen screen;
  doorkit::AnsiEmulation emulation(screen, nullptr);
  emulation.EmulateText(ESC "[MT120 L4 E\016X");
  EXPECT_EQ(screen.CharAt(1, 1), 'X');
}

TEST(AnsiEmulation, ResetAsAtStartUp) {
  Terminal t;
  // Leaves a sequence half collected on purpose. Without the reset, Z would be added to it instead
  // of being shown.
  t.emulation.EmulateText(ESC "[1;5m" ESC "[12");
  t.emulation.Reset();
  EXPECT_FALSE(t.emulation.InEscape());
  EXPECT_FALSE(t.emulation.Bold());
  EXPECT_FALSE(t.emulation.Blink());
  t.emulation.EmulateText("Z");
  EXPECT_EQ(t.screen.CharAt(1, 1), 'Z');
}

// Any byte stream keeps the cursor inside the window and never reaches
// outside the screen (the sanitizer build watches the memory side).
TEST(AnsiEmulation, AnyBytesAreSafe) {
  Terminal t;
  // The seed is fixed, so a failure comes back with the same bytes on each run.
  uint32_t seed = 12345;
  std::string bytes;
  for (int i = 0; i < 200000; ++i) {
    // Unsigned arithmetic wraps modulo 2^32 by definition. The byte is taken from bits 16-23
    // because the low bits of such a generator repeat in short cycles.
    seed = seed * 1103515245 + 12345;
    uint8_t b = static_cast<uint8_t>(seed >> 16);
    if (b == 7 || b == 14) b = 'M';  // no bell; keep music out of this test
    // Plain random bytes would be ESC only once in 256, too rarely to try many sequences. The '['
    // test comes second and wins when both hold.
    if ((seed >> 8) % 7 == 0) b = 27;
    if ((seed >> 9) % 11 == 0) b = '[';
    bytes.push_back(static_cast<char>(b));
  }
  t.emulation.EmulateText(bytes);
  // The bounds are checked once, after the whole stream, so a cursor that strayed and came back
  // would go unnoticed here.
  EXPECT_GE(t.screen.CursorX(), 1);
  EXPECT_LE(t.screen.CursorX(), 80);
  EXPECT_GE(t.screen.CursorY(), 1);
  EXPECT_LE(t.screen.CursorY(), 23);
  EXPECT_LE(t.emulation.EscBuffer().size(), doorkit::AnsiEmulation::kEscBufferSize);
}

}  // namespace
