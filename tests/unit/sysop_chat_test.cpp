// The sysop chat: what both sides see, the word wrap at column 79 and who
// may end it.

#include <gtest/gtest.h>

#include <string>

#include "doorkit/sysop_chat.h"
#include "sysop_fakes.h"

namespace {

using sysoptest::SysopKit;

// Runs the chat on a fake line and console and compares two results: the exact bytes sent to the
// caller and the rows on the sysop's screen. Chat feeds both sides' typing and ends with the
// sysop's Esc, Body strips the fixed opening and closing from what was sent, and Row reads the
// local side. Caller's characters are expected with the blue code before each one, the sysop's
// without, so a comparison also shows whose typing was echoed.
const std::string kBlue = "\x1b[1;34m";
const std::string kOpening = "\x1b[0m\x1b[1;37m\r\nSysOp breaking in for chat...\r\n\r\n" + kBlue;
const std::string kClosing = "\x1b[1;37m\r\nSysOp chat mode ended...\r\n\r\n";

// The caller's typing as the line receives it: the colour before each
// printable character.
std::string AsCallerEcho(const std::string& typed) {
  std::string out;
  for (char c : typed) out += kBlue + c;
  return out;
}

// Caller's bytes on the line, then the sysop's keys (the caller's key wins
// while both wait), then the sysop's Esc. The sysop's keys are typed while
// the chat waits, as the BIOS ring holds only 15.
std::string Chat(SysopKit& f, const std::string& callerTypes, const std::string& sysopTypes = "") {
  f.line->Type(callerTypes);
  std::string keys = sysopTypes + "\x1b";
  size_t next = 0;
  // Runs each time the chat has nothing to read. It tops up the key ring only as far as there is
  // room, so long typing arrives in portions, and it moves the clock, which would otherwise stand
  // still.
  f.onWait = [&](double) {
    while (next < keys.size() && !f.console->keys.Full())
      f.console->Press(static_cast<uint8_t>(keys[next++]));
    f.clock.Advance(0.01);
  };
  doorkit::SysopChat(*f.kit);
  // Fails if the chat ended before the final Esc was even pressed.
  EXPECT_EQ(next, keys.size());
  return f.line->All();
}

std::string Body(const std::string& all) {
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix.
  EXPECT_EQ(all.rfind(kOpening, 0), 0u);
  EXPECT_GE(all.size(), kOpening.size() + kClosing.size());
  EXPECT_EQ(all.substr(all.size() - kClosing.size()), kClosing);
  return all.substr(kOpening.size(), all.size() - kOpening.size() - kClosing.size());
}

std::string Row(SysopKit& f, int row) {
  std::string text = f.console->Row(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The opening starts with a line end, so row 1 is blank, its text is on row 2 and the typing
// begins on row 4; the tests below count on that. The blue at the end of the opening already
// colours what the sysop types.
TEST(SysopChat, OpensAndClosesWithItsLinesAndColours) {
  SysopKit f(true);
  std::string all = Chat(f, "", "hi");
  EXPECT_EQ(Body(all), "hi") << "the sysop's characters get no colour of their own";
  EXPECT_FALSE(f.kit->Info.InChat);
  EXPECT_EQ(Row(f, 2), "SysOp breaking in for chat...");
  EXPECT_EQ(Row(f, 4), "hi");
  EXPECT_EQ(Row(f, 5), "SysOp chat mode ended...");
  EXPECT_EQ(f.console->screen.AttrAt(1, 4), 0x09);  // bright blue
}

// The wrap comes as soon as column 79 is filled, not when the next character arrives. The word is
// rubbed out letter by letter, then sent again on the new line as one piece, without a colour code
// before each letter.
TEST(SysopChat, AWordPastColumn79MovesToTheNextLineOnBothScreens) {
  SysopKit f(true);
  std::string head(70, 'a');
  std::string word = "bcdefghi";  // characters 72-79, after a space at 71
  std::string typed = head + " " + word + "jk";
  std::string body = Body(Chat(f, typed));
  std::string want = AsCallerEcho(head + " " + word);
  for (int i = 0; i < 8; ++i) want += "\b \b";
  want += "\r\n" + word + AsCallerEcho("jk");
  EXPECT_EQ(body, want);
  EXPECT_EQ(Row(f, 4), head);
  EXPECT_EQ(Row(f, 5), word + "jk") << "the next character continues after the moved word";
}

// The blank in column 79 is not taken as the place to break. The search goes back to the one at
// 61, so 18 characters move: the 17 letters and the blank after them.
TEST(SysopChat, ASpaceTypedLastMovesWithTheWordBeforeIt) {
  SysopKit f(true);
  std::string head(60, 'a');
  std::string typed = head + " " + std::string(17, 'b') + " " + "c";  // the space is the 79th
  std::string body = Body(Chat(f, "", typed));
  std::string bs;
  for (int i = 0; i < 18; ++i) bs += "\b \b";
  EXPECT_EQ(body, head + " " + std::string(17, 'b') + " " + bs + "\r\n" + std::string(17, 'b') +
                      " " + "c");
  EXPECT_EQ(Row(f, 4), head);
  EXPECT_EQ(Row(f, 5), std::string(17, 'b') + " c");
}

// With no blank to break at, nothing is rubbed out: a line end follows the 79th character and
// typing goes on below.
TEST(SysopChat, ALineWithoutSpacesIsSimplyBroken) {
  SysopKit f(true);
  std::string typed(79, 'x');
  std::string body = Body(Chat(f, "", typed + "yz"));
  EXPECT_EQ(body, typed + "\r\n" + "yz");
  EXPECT_EQ(Row(f, 4), typed);
  EXPECT_EQ(Row(f, 5), "yz");
}

// A blank in column 79 has no earlier one to break at, so the line is just ended. The next line
// must start its count from nothing, since its own 79 letters fill it exactly once.
TEST(SysopChat, ALineWhoseOnlySpaceIsTheLastIsBrokenAndWrapsAgain) {
  SysopKit f(true);
  std::string first = std::string(78, 'x') + " ";
  std::string second(79, 'y');
  std::string body = Body(Chat(f, "", first + second + "z"));
  EXPECT_EQ(body, first + "\r\n" + second + "\r\n" + "z");
  EXPECT_EQ(Row(f, 6), "z");
}

// After a wrap the column count has to start at the length of the moved word, 8 here. If it
// started at 0, the three backspaces would be refused like the one at the beginning.
TEST(SysopChat, BackspaceErasesWithinTheLineOnly) {
  SysopKit f(true);
  std::string head(70, 'a');
  std::string word = "bcdefghi";
  std::string body = Body(Chat(f, "", std::string("\b") + head + " " + word + "\b\b\b" + "Z"));
  std::string want = head + " " + word;
  for (int i = 0; i < 8; ++i) want += "\b \b";
  want += "\r\n" + word + "\b \b\b \b\b \b" + "Z";
  EXPECT_EQ(body, want) << "the first backspace at column 0 sends nothing";
  EXPECT_EQ(Row(f, 5), "bcdefZ");
}

TEST(SysopChat, DelErasesLikeBackspace) {
  SysopKit f(true);
  // The literal is in pieces because a hex escape takes in every hex digit that follows: "\x7fabc"
  // would be read as one character. The leading DEL is at column 0 and sends nothing.
  std::string body = Body(Chat(f, "",
                               "\x7f"
                               "abc\x7f\x7f"
                               "Z"));
  EXPECT_EQ(body, "abc\b \b\b \bZ");
  EXPECT_EQ(Row(f, 4), "aZ");
}

TEST(SysopChat, EnterStartsANewLine) {
  SysopKit f(true);
  std::string body = Body(Chat(f, "", "ab\rcd"));
  EXPECT_EQ(body, "ab\r\ncd");
  EXPECT_EQ(Row(f, 4), "ab");
  EXPECT_EQ(Row(f, 5), "cd");
}

TEST(SysopChat, OnlyTheSysopsEscEndsIt) {
  SysopKit f(true);
  // Split for the same reason: b and c are hex digits and would join the escapes before them.
  std::string body = Body(Chat(f, std::string("a\x1b") + "b\x01\x02\xC4" + "c"));
  EXPECT_EQ(body, AsCallerEcho("abc")) << "the caller's Esc, controls and high bytes are ignored";
  // The ignored bytes are read and dropped; left on the line, they would reach whatever reads it
  // after the chat.
  EXPECT_TRUE(f.line->input.empty());
}

TEST(SysopChat, WithoutAnsiNoColourCodes) {
  SysopKit f(true);
  f.kit->Info.AnsiEnabled = false;
  std::string all = Chat(f, "ab", "cd");
  EXPECT_EQ(all,
            "\r\nSysOp breaking in for chat...\r\n\r\nabcd\r\nSysOp chat mode ended...\r\n\r\n");
}

// The keys are pressed beforehand, as five fit in the ring. Had F10 opened a second chat inside
// the first, the single Esc would close only the inner one. The hook takes the place of the real
// shell, and b must follow a on the same row after it.
TEST(SysopChat, F10InsideIsIgnoredAndF8ComesBack) {
  SysopKit f(true);
  int shells = 0;
  std::string seenInShell;
  f.kit->Actions.ShellHook = [&](doorkit::Kit& kit) {
    ++shells;
    seenInShell = kit.Info.InChat ? "in chat" : "not in chat";
  };
  f.console->Press('a');
  f.console->PressExtended(host::scan::F10);
  f.console->PressExtended(host::scan::F8);
  f.console->Press('b');
  f.console->Press(27);
  doorkit::SysopChat(*f.kit);
  EXPECT_EQ(shells, 1);
  EXPECT_EQ(seenInShell, "in chat");
  EXPECT_EQ(Row(f, 4), "ab");
  EXPECT_EQ(Row(f, 5), "SysOp chat mode ended...") << "only one chat ran";
}

// Nobody types here, not even an Esc, so the chat can end only through the time limit. That ends
// the program with code 0 after telling the caller.
TEST(SysopChat, TheCallStaysWatched) {
  SysopKit f(true);
  f.kit->Info.TimeAllowed = 30;
  f.kit->Info.InactivityLimit = 1000;  // the time limit comes first
  EXPECT_EQ(kittest::ExitCodeOf([&] { doorkit::SysopChat(*f.kit); }), 0);
  EXPECT_NE(f.line->All().find("Time limit exceeded"), std::string::npos);
}

}  // namespace
