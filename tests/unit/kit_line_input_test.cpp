// The line editors, typed at from either side.

#include <gtest/gtest.h>

#include "doorkit/escape_sequence.h"
#include "doorkit/kit.h"
#include "kit_fakes.h"

namespace {

using kittest::KitOnFakes;

// A remote call whose caller types everything in advance: the bytes are queued first and the
// editor then reads them through the kit. The typed text has to contain the Enter that ends the
// edit, or the editor would go on waiting for keys.
struct Editor : KitOnFakes {
  Editor() : KitOnFakes(true) {}
  std::string Line(int max, const std::string& initial, const std::string& typed) {
    line->Type(typed);
    return kit->InputLine(max, initial);
  }
  std::string Number(const std::string& max, const std::string& typed) {
    line->Type(typed);
    return kit->InputNumber(max, "0");
  }
};

TEST(KitInputLine, TypingAndBackspace) {
  Editor e;
  e.kit->Info.AnsiEnabled = false;
  EXPECT_EQ(e.Line(60, "", "Hi\bo\r"), "Ho");
  // Rubbing out takes three bytes: step back, overwrite with a blank, step back again. With ANSI
  // off no field is drawn, so the echo is all that is sent.
  EXPECT_EQ(e.line->sent, "Hi\b \bo\r\n");
}

TEST(KitInputLine, DelErasesLikeBackspace) {
  Editor e;
  e.kit->Info.AnsiEnabled = false;
  EXPECT_EQ(e.Line(60, "",
                   "\x7f"
                   "Hi\x7f"
                   "o\r"),
            "Ho");
  EXPECT_EQ(e.line->sent, "Hi\b \bo\r\n") << "DEL on an empty field sends nothing";
  // The literal is split because a hex escape takes in every hex digit after it: written together,
  // the 3 would become part of the \x7f.
  EXPECT_EQ(e.Number("999",
                     "12\x7f"
                     "3\r"),
            "13");
}

TEST(KitInputLine, DrawsAFieldAndPutsTheColoursBack) {
  Editor e;
  EXPECT_EQ(e.Line(5, "ab", "c\r"), "abc");
  EXPECT_EQ(e.line->sent,
            "\x1b[1;37m\x1b[44m"  // field colours 15 on 1
            "     \x1b[5D"        // the empty field, cursor back to its start
            "abc\r\n"
            "\x1b[0;37m\x1b[40m");  // light grey on black again
  // The attribute holds the background in its high four bits and the foreground in the low four: 1
  // and 15 make 0x1F.
  EXPECT_EQ(e.console->screen.AttrAt(1, 1), 0x1F);
  EXPECT_EQ(e.console->screen.Attribute(), 0x07);
}

TEST(KitInputLine, StopsAtItsLengthAndCtrlYClears) {
  Editor e;
  e.kit->Info.AnsiEnabled = false;
  EXPECT_EQ(e.Line(3, "", "abcd\x19xy\r"), "xy");
  // The d is refused without an echo, so Ctrl-Y has three characters to rub out, one
  // backspace-blank-backspace each, before xy is typed into the empty field.
  EXPECT_EQ(e.line->sent, "abc\b \b\b \b\b \bxy\r\n");
  EXPECT_EQ(e.Line(2, "long", "\r"), "long");  // an initial text is kept unless edited
}

TEST(KitInputLine, CursorAndFunctionKeysAreNoTextAndEscIsNothing) {
  Editor e;
  e.kit->Info.AnsiEnabled = false;
  e.kit->Info.ArrowKeysAsAnsi = true;
  e.console->PressExtended(host::scan::Up);
  e.onWait = [&](double t) {  // Enter once the sysop's arrow is read
    e.clock.Advance(t);
    e.console->Press(13);
  };
  EXPECT_EQ(e.kit->InputLine(10, ""), "");
  struct Case {
    const char* typed;
    const char* want;
  };
  // If only the Esc were dropped, the rest of a sequence, such as [D, would end up in the text. An
  // Esc that starts no sequence must not swallow the key after it, hence xy in the last case.
  const Case cases[] = {
      {"Sna\x1b[D\x1bOB\x1b[1;5C\x1b[3~ck\r", "Snack"},  // CSI, SS3, modifiers, Delete
      {"\x1b[[Aab\r", "ab"},                             // the Linux console's F1
      {"\x1b\x7f\xe9ok\r", "ok"},                        // Esc, then keys of their own
      {"\x1bxy\r", "xy"},
  };
  for (const Case& c : cases) {
    e.line->Type(c.typed);
    EXPECT_EQ(e.kit->InputLine(10, ""), c.want) << c.typed;
  }
}

TEST(KitAnyKey, ACursorKeyIsTakenWholeSoNoneOfItReachesTheNextPrompt) {
  Editor e;
  e.kit->Info.AnsiEnabled = false;
  // If the wait took only the Esc, the bytes left in the queue would be read by the InputLine
  // below. The plain x checks that an ordinary key costs just one byte.
  for (const char* key : {"\x1b[B", "\x1bOA", "\x1b[1;5C", "x"}) {
    e.line->Type(std::string(key) + "ok\r");
    doorkit::WaitForAnyKey(*e.kit);
    EXPECT_EQ(e.kit->InputLine(10, ""), "ok") << key;
  }
}

TEST(KitInputNumber, KeepsWithinTheMaximum) {
  struct Case {
    const char* max;
    const char* typed;
    const char* want;
  };
  // A digit is refused when the number it would make exceeds the maximum, and typing goes on. For
  // 957 with a maximum of 5, the 9 is refused, the 5 taken, and the 7 refused because 57 is too
  // big. Enter alone returns the initial 0.
  const Case cases[] = {
      {"12", "13\r", "1"},    // 13 exceeds 12
      {"12", "012\r", "12"},  // no leading zero
      {"12", "\r", "0"},
      {"5", "957\r", "5"},  // one digit, up to 5
      {"100", "10\b0x0\r", "100"},
      {"100",
       "99\x19"
       "7\r",
       "7"},
      {"abc", "12\r", "0"},  // a maximum that is no number refuses all
      {"2147483647", "99999999999\r", "999999999"},
  };
  for (const Case& c : cases) {
    Editor e;
    e.kit->Info.AnsiEnabled = false;
    EXPECT_EQ(e.Number(c.max, c.typed), c.want) << c.max << " " << c.typed;
  }
}

TEST(KitInputNumber, NoOverflowPastThirtyTwoBits) {
  Editor e;
  e.kit->Info.AnsiEnabled = false;
  // After 214748364 the 8 would make 2147483648, one above the maximum. In signed 32-bit
  // arithmetic that could wrap to a negative number and pass the comparison. The 9 after it is
  // refused as well.
  EXPECT_EQ(e.Number("2147483647", "21474836489\r"), "214748364");
}

TEST(KitInputNumber, FieldWithoutLineEnd) {
  Editor e;
  EXPECT_EQ(e.Number("12", "1\r"), "1");
  // The field is as wide as the maximum has digits, two blanks here. The initial 0 is not drawn,
  // and unlike InputLine no line end follows, so the cursor stays on the row.
  EXPECT_EQ(e.line->sent, "\x1b[1;37m\x1b[44m  \x1b[2D1\x1b[0;37m\x1b[40m");
}

}  // namespace
