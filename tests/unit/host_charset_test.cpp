// The caller's character set stage: CP437 out as the caller's terminal
// needs it, UTF-8 in as CP437.
#include "host/caller_charset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row for the output stage; std::string lets a row hold a NUL byte, given with an explicit
// length.
struct OutCase {
  const char* name;
  bool utf8;
  std::string in;    // CP437 bytes the door sends
  std::string want;  // bytes on the wire
};

TEST(CallerOutput, CasesTable) {
  // Codes below 0x20 are either controls, which pass, or symbols, which are converted. The music
  // row shows both: the first \x0E ends the tune and passes, the second is the note sign. In the
  // broken-off row \xC4 cannot belong to the sequence, so it is converted as text.
  const OutCase cases[] = {
      {"ASCII passes", true, "Vote 1!", "Vote 1!"},
      {"box drawing and blocks", true, "\xDA\xC4\xBF\xDB\xB0",
       "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\xE2\x96\x88\xE2\x96\x91"},
      {"accents", true, "\x82\xA4", "\xC3\xA9\xC3\xB1"},
      {"low-code symbols", true, "\x10\x18\x19", "\xE2\x96\xBA\xE2\x86\x91\xE2\x86\x93"},
      {"controls pass", true, std::string("\a\b\t\r\n\f\0", 7), std::string("\a\b\t\r\n\f\0", 7)},
      {"escape sequences pass", true, "\x1b[1;37m\x1b[44m\x1b[5D\x1b[K",
       "\x1b[1;37m\x1b[44m\x1b[5D\x1b[K"},
      {"a clear homes", true, "\x1b[2J\xFE", "\x1b[2J\x1b[H\xE2\x96\xA0"},
      {"a clear homes in CP437 too", false, "\x1b[0m\x1b[2J\xFE", "\x1b[0m\x1b[2J\x1b[H\xFE"},
      {"other J sequences do not", false, "\x1b[J\x1b[1J", "\x1b[J\x1b[1J"},
      {"CP437 bytes pass in cp437", false, "\xDA\x10", "\xDA\x10"},
      {"music passes to its end", true, "\x1b[MF T120 C\x0E\x0E", "\x1b[MF T120 C\x0E\xE2\x99\xAB"},
      {"a sequence broken off", true, "\x1b[1\xC4", "\x1b[1\xE2\x94\x80"},
  };
  for (const auto& c : cases) {
    // A new stage for each row, as the stage remembers a sequence that is still open.
    host::CallerOutput stage(c.utf8);
    std::string out;
    // Bytes go in one at a time, so a sequence has to be recognised across calls.
    for (char ch : c.in) stage.Put(static_cast<uint8_t>(ch), out);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

struct InCase {
  const char* name;
  std::string in;    // UTF-8 the caller types
  std::string want;  // CP437 the door reads
};

TEST(Utf8Input, CasesTable) {
  // What CP437 cannot hold is dropped, with no substitute character. The note sign has a CP437
  // glyph, but at 0x0D, which the door would read as Enter, so it goes as well. After a sequence
  // cut short, the "a" that broke it is kept. The overlong \xC0\xAF would decode to "/" and must
  // give nothing.
  const InCase cases[] = {
      {"ASCII, controls and DEL pass", "ab\r\x1b[A\x7f", "ab\r\x1b[A\x7f"},
      {"accents", "\xC3\xA9\xC3\xB1", "\x82\xA4"},
      {"box drawing", "\xE2\x94\x80", "\xC4"},
      {"no CP437 form: dropped",
       "a\xE2\x82\xAC"
       "b",
       "ab"},
      {"a glyph on a control code: dropped", "\xE2\x99\xAA\xE2\x98\xBA", ""},
      {"four bytes, no form",
       "\xF0\x9F\x98\x80"
       "x",
       "x"},
      {"a stray continuation byte",
       "a\x80"
       "b",
       "ab"},
      {"a sequence cut short",
       "\xC3"
       "a",
       "a"},
      {"an overlong form",
       "\xC0\xAF\xE0\x80\xAF"
       "z",
       "z"},
  };
  for (const auto& c : cases) {
    host::Utf8Input stage;
    std::string out;
    for (char ch : c.in) stage.Put(static_cast<uint8_t>(ch), out);
    EXPECT_EQ(out, c.want) << c.name;
  }
}

// Case and the hyphen in "UTF-8" make no difference; an unknown name gives an empty optional, not
// a default.
TEST(Charset, Names) {
  EXPECT_EQ(host::ParseCharset("cp437"), host::Charset::Cp437);
  EXPECT_EQ(host::ParseCharset("UTF-8"), host::Charset::Utf8);
  EXPECT_EQ(host::ParseCharset("utf8"), host::Charset::Utf8);
  EXPECT_EQ(host::ParseCharset("Auto"), host::Charset::Auto);
  EXPECT_FALSE(host::ParseCharset("latin1").has_value());
}

}  // namespace
