// The output path: what the caller receives, what the sysop's screen shows,
// and how many writes it takes.

#include <gtest/gtest.h>

#include "doorkit/kit.h"
#include "kit_fakes.h"

namespace {

using kittest::KitOnFakes;

TEST(KitOutput, AStringLeavesInOneWriteAndShowsLocally) {
  KitOnFakes f(true);
  f.kit->SendString("Hello");
  f.kit->SendLine(" there");
  // Each call flushes once, and the line end travels in the same write as its text.
  EXPECT_EQ(f.line->writes, (std::vector<std::string>{"Hello", " there\r\n"}));
  EXPECT_EQ(f.console->Row(1).substr(0, 11), "Hello there");
  EXPECT_EQ(f.console->screen.CursorY(), 2);
}

TEST(KitOutput, TheBellRingsOnlyAtTheCaller) {
  KitOnFakes f(true);
  f.kit->SendString("\a");
  EXPECT_EQ(f.line->sent, "\a");
  EXPECT_EQ(f.console->screen.CharAt(1, 1), ' ');
  // The cursor must not move either: a bell drawn as a character would shift all later text on the
  // sysop's screen away from the caller's.
  EXPECT_EQ(f.console->screen.CursorX(), 1);
}

TEST(KitOutput, ALocalCallDrawsOnlyLocally) {
  KitOnFakes f(false);
  f.kit->SendString("abc");
  // With no line attached, the remote-only bytes must vanish: they neither reach the local screen
  // nor need a line to be sent to.
  f.kit->SendRemote("\x1b[5;5H");
  f.kit->MoveCursor(4, 2);
  EXPECT_FALSE(f.kit->RemoteKeyReady());
  EXPECT_EQ(f.console->Row(1).substr(0, 3), "abc");
  EXPECT_EQ(f.kit->Line(), nullptr);
}

TEST(KitOutput, ScreenCommands) {
  struct Case {
    bool ansi;
    std::function<void(doorkit::Kit&)> run;
    const char* want;
  };
  // MoveCursor takes column then row, while the escape sequence has the row first: (4, 21) becomes
  // 21;4. Colour 14 is 8 + 6, sent as bold plus 33; 9 on 4 becomes 1;34 and 41, because ANSI
  // numbers red and blue the other way round. With ANSI off colours send nothing, but cursor moves
  // still go out.
  const Case cases[] = {
      {true, [](doorkit::Kit& k) { k.ClearScreen(); }, "\x1b[2J"},
      {false, [](doorkit::Kit& k) { k.ClearScreen(); }, "\x0c"},
      {false, [](doorkit::Kit& k) { k.MoveCursor(4, 21); }, "\x1b[21;4H"},
      {false, [](doorkit::Kit& k) { k.ClearToEol(); }, "\x1b[K"},
      {true, [](doorkit::Kit& k) { k.SetForeground(0); }, "\x1b[0m"},
      {true, [](doorkit::Kit& k) { k.SetForeground(14); }, "\x1b[1;33m"},
      {true, [](doorkit::Kit& k) { k.SetColors(9, 4); }, "\x1b[1;34m\x1b[41m"},
      {false, [](doorkit::Kit& k) { k.SetColors(9, 4); }, ""},
      {true, [](doorkit::Kit& k) { k.SetForeground(99); }, ""},
  };
  for (const Case& c : cases) {
    KitOnFakes f(true);
    f.kit->Info.AnsiEnabled = c.ansi;
    c.run(*f.kit);
    // Cursor moves are only queued, so without this flush their cases would find nothing in sent.
    f.kit->FossilFlushOutput(0);
    EXPECT_EQ(f.line->sent, c.want);
  }
}

TEST(KitOutput, ClearScreenClearsLocallyEitherWay) {
  for (bool ansi : {true, false}) {
    KitOnFakes f(true);
    f.kit->Info.AnsiEnabled = ansi;
    f.kit->SendString("junk");
    f.kit->ClearScreen();
    EXPECT_EQ(f.console->screen.CharAt(1, 1), ' ');
  }
}

TEST(KitOutput, MoveCursorOutsideTheWindowMovesOnlyTheCaller) {
  KitOnFakes f(true);
  f.kit->MoveCursor(10, 5);
  // Row 30 lies below the 23-row window, so the local cursor stays at 10, 5 while the caller still
  // gets the sequence.
  f.kit->MoveCursor(80, 30);
  f.kit->FossilFlushOutput(0);
  EXPECT_EQ(f.line->sent, "\x1b[5;10H\x1b[30;80H");
  EXPECT_EQ(f.console->screen.CursorX(), 10);
  EXPECT_EQ(f.console->screen.CursorY(), 5);
}

TEST(KitOutput, ForegroundPutsTheBlueBackgroundBack) {
  KitOnFakes f(true);
  f.kit->SendString("\x1b[44m");
  f.kit->SetForeground(14);
  // The kit has learnt the background from the escape sequence in the string before, and sends it
  // again after the foreground, both in one write.
  EXPECT_EQ(f.line->writes.back(), "\x1b[1;33m\x1b[44m");
  EXPECT_EQ(f.console->screen.Attribute(), 0x1E);
}

TEST(KitOutput, SendLineCutsAt255) {
  struct Case {
    size_t length;
    const char* ending;
  };
  // The limit covers text and line end together: 253 + 2 just fits, 254 leaves room for the
  // carriage return alone, and 255 for neither.
  const Case cases[] = {{253, "\r\n"}, {254, "\r"}, {255, ""}};
  for (const Case& c : cases) {
    KitOnFakes f(true);
    f.kit->SendLine(std::string(c.length, 'x'));
    EXPECT_EQ(f.line->sent, std::string(c.length, 'x') + c.ending);
  }
}

TEST(KitOutput, CursorMovesLeaveBeforeTheKitWaitsForAKey) {
  KitOnFakes f(true);
  f.kit->MoveCursor(4, 21);
  EXPECT_TRUE(f.line->writes.empty());  // queued, not a write of its own
  std::string sentBeforeWait;
  f.onWait = [&](double t) {
    // Copied at the start of the wait, before the key is typed, so the move must have been flushed
    // by then. Otherwise the caller would be asked for a key with the cursor in the wrong place.
    sentBeforeWait = f.line->sent;
    f.clock.Advance(t);
    f.line->Type("z");
  };
  EXPECT_EQ(f.kit->WaitKey(), 'z');
  EXPECT_EQ(sentBeforeWait, "\x1b[21;4H");
}

TEST(KitOutput, PauseSleepsOnTheClock) {
  KitOnFakes f(true);
  double start = f.clock.Monotonic();
  f.kit->PauseMs(0);
  EXPECT_EQ(f.clock.Monotonic(), start);
  f.kit->PauseMs(400);
  // The pause may be off by up to one clock tick. The limit of two waits below rules out reaching
  // it by polling in small steps.
  EXPECT_NEAR(f.clock.Monotonic() - start, 0.4, 1 / host::kTicksPerSecond + 0.002);
  EXPECT_LE(f.waits.size(), 2u);
}

TEST(KitOutput, AFullScreenCostsAHandfulOfWrites) {
  KitOnFakes f(true);
  f.kit->ClearScreen();
  for (int row = 1; row <= 23; ++row) {
    f.kit->MoveCursor(1, row);
    // Stops at 79 characters so that the text doesn't reach the last column of the row.
    f.kit->SendString("\x1b[1;3" + std::to_string(row % 8) + "m" + std::string(79, 'a' + row % 26));
  }
  // ClearScreen makes one write and the 23 strings one each; every queued cursor move leaves
  // together with the string after it.
  EXPECT_EQ(f.line->writes.size(), 24u);  // one per string, none per character
  EXPECT_EQ(f.console->screen.CharAt(79, 23), 'a' + 23 % 26);
}

}  // namespace
