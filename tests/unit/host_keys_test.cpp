// The sysop console's key decoder: what a terminal sends in, PC key words
// out.
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/key_ring.h"

namespace {

using host::KeyWord;
using host::MakeKey;
namespace scan = host::scan;

// A key without a character: the character argument is zero and the scan code alone tells it
// apart, as F1 and the cursor keys do.
KeyWord Ext(uint8_t code) { return MakeKey(0, code); }

struct Case {
  const char* name;
  std::string in;             // '|' splits reads; "~T" is the terminal falling quiet
  std::vector<KeyWord> keys;  // everything decoded, in order
};

// Works on the caller's decoder, so bytes held from one chunk are still there for the next. No
// Timeout is added at the end, so whatever stays unfinished shows up in Pending().
std::vector<KeyWord> Decode(host::KeyDecoder& decoder, const std::string& in) {
  std::vector<KeyWord> keys;
  size_t start = 0;
  // Because of <=, an empty string or a trailing bar still yields a last, empty chunk; the loop
  // ends at the break. For "\xE2|\x94|\x80" the chunks start at 0, 2 and 4.
  while (start <= in.size()) {
    size_t bar = in.find('|', start);
    std::string chunk =
        in.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // Only a chunk that is exactly "~T" means silence. The "~x" in the split F5 row is fed as
    // bytes, its tilde closing the sequence.
    if (chunk == "~T")
      decoder.Timeout(keys);
    else
      decoder.Feed(chunk, keys);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return keys;
}

TEST(KeyDecoder, CasesTable) {
  // Expected words hold the scan code in the high byte and the character in the low one: 0x1E61 is
  // scan 0x1E with 'a' (0x61). Some literals are split because a hex escape would swallow a
  // following 'a' or 'b', and the Ctrl-@ row gives its length because a plain literal would end at
  // the NUL.
  const Case cases[] = {
      {"letters carry their scan codes", "aZ1", {0x1E61, 0x2C5A, 0x0231}},
      {"Enter, Backspace (DEL and ^H), Tab", "\r\x7F\b\t", {0x1C0D, 0x0E08, 0x0E08, 0x0F09}},
      {"Ctrl-Y", "\x19", {0x1519}},
      {"a lone Esc once the terminal is quiet", "\x1B|~T", {0x011B}},
      {"Esc Esc", "\x1B\x1B|~T", {0x011B, 0x011B}},
      {"Esc then an ordinary key", "\x1Bq", {0x011B, 0x1071}},
      {"xterm F1-F4 (SS3)",
       "\x1BOP\x1BOQ\x1BOR\x1BOS",
       {Ext(scan::F1), Ext(scan::F2), Ext(scan::F3), Ext(scan::F4)}},
      {"VT220 F1-F5",
       "\x1B[11~\x1B[12~\x1B[13~\x1B[14~\x1B[15~",
       {Ext(scan::F1), Ext(scan::F2), Ext(scan::F3), Ext(scan::F4), Ext(scan::F5)}},
      {"F6-F10",
       "\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~",
       {Ext(scan::F6), Ext(scan::F7), Ext(scan::F8), Ext(scan::F9), Ext(scan::F10)}},
      {"Linux console F1-F5",
       "\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E",
       {Ext(scan::F1), Ext(scan::F2), Ext(scan::F3), Ext(scan::F4), Ext(scan::F5)}},
      {"cursor keys, normal and application mode",
       "\x1B[A\x1B[B\x1BOC\x1BOD",
       {Ext(scan::Up), Ext(scan::Down), Ext(scan::Right), Ext(scan::Left)}},
      {"Home/End in their spellings",
       "\x1B[H\x1B[F\x1BOH\x1BOF\x1B[1~\x1B[4~\x1B[7~\x1B[8~",
       {Ext(scan::Home), Ext(scan::End), Ext(scan::Home), Ext(scan::End), Ext(scan::Home),
        Ext(scan::End), Ext(scan::Home), Ext(scan::End)}},
      {"Ins Del PgUp PgDn",
       "\x1B[2~\x1B[3~\x1B[5~\x1B[6~",
       {Ext(scan::Insert), Ext(scan::Delete), Ext(scan::PgUp), Ext(scan::PgDn)}},
      {"modifiers are ignored",
       "\x1B[1;5A\x1B[3;2~\x1B[1;2P",
       {Ext(scan::Up), Ext(scan::Delete), Ext(scan::F1)}},
      {"a sequence split over reads", "\x1B|[|1|5|~x", {Ext(scan::F5), 0x2D78}},
      {"unknown sequences vanish whole", "\x1B[99~\x1B[200~a\x1B[201~\x1BOz", {0x1E61}},
      {"a control byte cuts a sequence short", "\x1B[1\rz", {0x1C0D, 0x2C7A}},
      {"an overlong sequence is dropped to its end", "\x1B[1111111111111111111111;22z|q", {0x1071}},
      {"keypad in application mode", "\x1BOM\x1BOp\x1BOy\x1BOk", {0x1C0D, 0x0B30, 0x0A39, 0x0D2B}},
      {"UTF-8 to CP437",
       "\xC3\xA9\xE2\x94\x80\xC3\x9F",
       {MakeKey(0x82, 0), MakeKey(0xC4, 0), MakeKey(0xE1, 0)}},
      {"UTF-8 split over reads", "\xE2|\x94|\x80", {MakeKey(0xC4, 0)}},
      {"characters CP437 lacks are dropped",
       "\xE2\x82\xAC"
       "a",
       {0x1E61}},
      {"broken UTF-8 is dropped, the next key kept",
       "\xC3"
       "a\x80"
       "b",
       {0x1E61, 0x3062}},
      {"UTF-8 cut short by silence", "\xE2\x94|~T", {}},
      {"Ctrl-@ is the PC's extended 3", std::string("\0", 1), {0x0300}},
  };
  for (const auto& c : cases) {
    // A fresh decoder for each row keeps one row's leftovers out of the next.
    host::KeyDecoder decoder;
    EXPECT_EQ(Decode(decoder, c.in), c.keys) << c.name;
    // For UTF-8 cut short by silence, the key list is empty whether the two bytes were discarded
    // or are still held; this check tells the two apart.
    EXPECT_EQ(decoder.Pending(), 0u) << c.name;
  }
}

TEST(KeyDecoder, HoldsTheStartOfASequenceUntilItEndsOrTheTerminalFallsQuiet) {
  host::KeyDecoder decoder;
  std::vector<KeyWord> keys;
  decoder.Feed("\x1B[", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(decoder.Pending(), 2u);
  // An unfinished escape sequence comes out as the keys it spells, unlike unfinished UTF-8, which
  // the table expects to vanish.
  decoder.Timeout(keys);
  EXPECT_EQ(keys, (std::vector<KeyWord>{0x011B, 0x1A5B}));  // Esc, then '[' as typed
}

TEST(KeyDecoder, LearnsTheTerminalsOwnStrings) {
  host::KeyDecoder decoder;
  decoder.AddSequence("\x1B[25~", Ext(scan::F10));   // an odd terminal's F10
  decoder.AddSequence("\x1BZZ", Ext(scan::Insert));  // not CSI at all
  // The read ends after "\x1BZ", so the start of a learned string has to be held like a built-in
  // one. The final "\x1B[21~" shows that teaching a second F10 leaves the first in place.
  EXPECT_EQ(Decode(decoder, "\x1B[25~\x1BZ|Z\x1B[21~"),
            (std::vector<KeyWord>{Ext(scan::F10), Ext(scan::Insert), Ext(scan::F10)}));
}

// In UTF-8 mode these two bytes would be a stray continuation byte and an unfinished lead byte.
// Here each is a character by itself, with scan code zero.
TEST(KeyDecoder, WithoutUtf8HighBytesAreCp437Already) {
  host::KeyDecoder decoder(false);
  EXPECT_EQ(Decode(decoder, "\x82\xC4"),
            (std::vector<KeyWord>{MakeKey(0x82, 0), MakeKey(0xC4, 0)}));
}

}  // namespace
