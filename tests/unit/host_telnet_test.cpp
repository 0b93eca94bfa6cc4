// The telnet filter, case by case: bytes from the client in, the caller's
// bytes and our answers out.
#include "host/telnet_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds client bytes to host::TelnetFilter and compares the two streams that come out: what the
// door reads and what goes back to the client. Receive appends to both strings and carries
// unfinished sequences over to its next call, which the cases split into several reads rely on.
// Offer starts the negotiation from our side and changes which later requests need an answer.
// Escape handles the opposite direction, one byte at a time, and needs no filter object.
struct Case {
  const char* name;
  std::string in;     // bytes from the client, split at '|' into separate reads
  std::string data;   // what the door reads
  std::string reply;  // what goes back to the client
};

const std::string IAC = "\xFF", DO = "\xFD", DONT = "\xFE", WILL = "\xFB", WONT = "\xFC",
                  SB = "\xFA", SE = "\xF0";
// A zero byte must be built by count: the literal "\0" would convert to an empty string.
const std::string ECHO_ = std::string(1, '\x01'), SGA = "\x03", NAWS = "\x1F", TTYPE = "\x18",
                  BINARY = std::string(1, '\0');

std::string Bytes(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& p : parts) out += p;
  return out;
}

TEST(TelnetFilter, CasesTable) {
  // Inputs that contain NUL carry an explicit length, or the conversion would stop at it. Some
  // literals are broken after \xFF because a hex escape swallows every hex digit that follows, and
  // 'b' is one.
  const Case cases[] = {
      {"plain text passes", "hello", "hello", ""},
      {"IAC IAC is one 0xFF", Bytes({"a", IAC, IAC, "b"}),
       "a\xFF"
       "b",
       ""},
      {"IAC IAC split between reads", Bytes({"a", IAC, "|", IAC, "b"}),
       "a\xFF"
       "b",
       ""},
      {"CR NUL is one CR", std::string("x\r\0y", 4), "x\ry", ""},
      {"CR LF is one CR", "x\r\ny", "x\ry", ""},
      {"CR then LF in the next read", "x\r|\ny", "x\ry", ""},
      {"CR then NUL in the next read", std::string("x\r|\0y", 5), "x\ry", ""},
      {"CR CR LF is two CRs", "\r\r\n", "\r\r", ""},
      {"bare LF stays", "a\nb", "a\nb", ""},
      {"CR then text", "\rA", "\rA", ""},
      {"DO ECHO is accepted", Bytes({IAC, DO, ECHO_}), "", Bytes({IAC, WILL, ECHO_})},
      {"DO SGA is accepted", Bytes({IAC, DO, SGA}), "", Bytes({IAC, WILL, SGA})},
      {"DO BINARY is accepted", Bytes({IAC, DO, BINARY}), "", Bytes({IAC, WILL, BINARY})},
      {"DO TTYPE is refused", Bytes({IAC, DO, TTYPE}), "", Bytes({IAC, WONT, TTYPE})},
      {"WILL NAWS is refused", Bytes({IAC, WILL, NAWS}), "", Bytes({IAC, DONT, NAWS})},
      {"WILL SGA is accepted", Bytes({IAC, WILL, SGA}), "", Bytes({IAC, DO, SGA})},
      {"DONT ECHO is acknowledged", Bytes({IAC, DONT, ECHO_}), "", Bytes({IAC, WONT, ECHO_})},
      {"WONT SGA is acknowledged", Bytes({IAC, WONT, SGA}), "", Bytes({IAC, DONT, SGA})},
      {"a repeated request is answered once", Bytes({IAC, DO, ECHO_, IAC, DO, ECHO_}), "",
       Bytes({IAC, WILL, ECHO_})},
      {"a refusal repeated is answered once", Bytes({IAC, WILL, NAWS, IAC, WILL, NAWS}), "",
       Bytes({IAC, DONT, NAWS})},
      {"negotiation split over three reads", Bytes({"a", IAC, "|", DO, "|", ECHO_, "b"}), "ab",
       Bytes({IAC, WILL, ECHO_})},
      {"subnegotiation dropped",
       Bytes({"a", IAC, SB, NAWS, std::string("\0\x50\0\x19", 4), IAC, SE, "b"}), "ab", ""},
      {"IAC IAC inside a subnegotiation stays inside",
       Bytes({IAC, SB, TTYPE, IAC, IAC, "x", IAC, SE, "z"}), "z", ""},
      {"subnegotiation split between reads", Bytes({IAC, SB, NAWS, "12|34", IAC, "|", SE, "q"}),
       "q", ""},
      {"NOP, GA and AYT dropped", Bytes({"a", IAC, "\xF1", IAC, "\xF9", IAC, "\xF6", "b"}), "ab",
       ""},
      {"IAC before an ordinary byte: both dropped", Bytes({"a", IAC, "x", "b"}), "ab", ""},
      {"bytes 128-254 pass", "\x80\xB0\xFE", "\x80\xB0\xFE", ""},
      {"CR NUL right after a negotiation", Bytes({IAC, DO, SGA, std::string("\r\0", 2)}), "\r",
       Bytes({IAC, WILL, SGA})},
  };
  for (const auto& c : cases) {
    // A new filter for each case, since it remembers the options already answered and a CR or IAC
    // still waiting for its partner.
    host::TelnetFilter filter;
    std::string data, reply;
    size_t start = 0;
    // Runs at least once, so a case without a bar is one read. "a IAC | DO | ECHO b" makes three
    // calls, and the answer appears only in the third.
    for (;;) {
      size_t bar = c.in.find('|', start);
      std::string chunk =
          c.in.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      filter.Receive(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), data, reply);
      // Must come before the next line: npos + 1 wraps to 0 and the input would start over without
      // end.
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    EXPECT_EQ(data, c.data) << c.name;
    EXPECT_EQ(reply, c.reply) << c.name;
  }
}

TEST(TelnetFilter, TheOfferAtTheStartIsAnsweredWithoutALoop) {
  struct OfferCase {
    const char* name;
    std::string answer;  // the client's bytes after our offer
    std::string reply;
  };
  // After our WILL, the client's DO is only its consent; answering it could have both sides
  // confirming each other forever. A DONT switches the option off, so a DO after that is a new
  // request and gets a WILL.
  const OfferCase cases[] = {
      {"agreement is not answered", Bytes({IAC, DO, ECHO_, IAC, DO, SGA, IAC, WILL, SGA}), ""},
      {"a refusal is not answered", Bytes({IAC, DONT, ECHO_, IAC, WONT, SGA}), ""},
      {"asked again after a refusal", Bytes({IAC, DONT, ECHO_, IAC, DO, ECHO_}),
       Bytes({IAC, WILL, ECHO_})},
      {"other options as before", Bytes({IAC, DO, TTYPE}), Bytes({IAC, WONT, TTYPE})},
      {"a client that says nothing", "x", ""},
  };
  for (const auto& c : cases) {
    host::TelnetFilter filter;
    std::string data, reply;
    filter.Offer(reply);
    EXPECT_EQ(reply, Bytes({IAC, WILL, ECHO_, IAC, WILL, SGA, IAC, DO, SGA})) << c.name;
    // Drops the offer's nine bytes so that the next check sees only what Receive adds.
    reply.clear();
    filter.Receive(reinterpret_cast<const uint8_t*>(c.answer.data()), c.answer.size(), data, reply);
    EXPECT_EQ(reply, c.reply) << c.name;
    // A second call must append nothing, so reply still equals the answer from before.
    filter.Offer(reply);
    EXPECT_EQ(reply, c.reply) << c.name << ": offered once only";
  }
}

TEST(TelnetFilter, OutgoingFFIsDoubledAndNothingElseChanges) {
  std::string out;
  for (uint8_t ch :
       {uint8_t{'A'}, uint8_t{0xFF}, uint8_t{'\r'}, uint8_t{'\n'}, uint8_t{0}, uint8_t{0xFE}})
    host::TelnetFilter::Escape(ch, out);
  // The length of 7 counts the doubled 0xFF and the NUL. CR gets no NUL or LF added on its way
  // out.
  EXPECT_EQ(out, std::string("A\xFF\xFF\r\n\0\xFE", 7));
}

}  // namespace
