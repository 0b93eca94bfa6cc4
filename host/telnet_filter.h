#pragma once
// The telnet protocol between the door and a caller whose BBS handed over a
// socket still speaking it: commands and option negotiations are answered or
// dropped, IAC IAC is one 0xFF, CR NUL and CR LF are one CR. Outgoing 0xFF is
// doubled.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

namespace telnet {
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t kBinary = 0, kEcho = 1, kSuppressGoAhead = 3;
}  // namespace telnet

class TelnetFilter {
 public:
  // Takes bytes as they came from the socket: the caller's data bytes are
  // appended to `data`, answers to negotiations to `reply` (to be sent).
  void Receive(const uint8_t* bytes, size_t count, std::string& data, std::string& reply);
  // What the door asks for at the start of a call: it echoes, and both
  // sides suppress go-ahead (character at a time). A client that waits for
  // the server to negotiate stays in line mode with local echo otherwise.
  // Answers that only agree cause no further reply.
  void Offer(std::string& reply);
  // Appends one byte as it must travel on the wire.
  static void Escape(uint8_t ch, std::string& out) {
    out.push_back(static_cast<char>(ch));
    if (ch == telnet::IAC) out.push_back(static_cast<char>(ch));
  }

 private:
  enum class State { Data, AfterCr, Command, Option, Sub, SubIac };
  // What we know of an option: unknown until negotiated (the BBS may have
  // settled it before the door started), asked for by us, then on or off.
  enum class Known : uint8_t { Unknown, Asked, On, Off };
  void Negotiate(uint8_t verb, uint8_t option, std::string& reply);

  State state_ = State::Data;
  uint8_t verb_ = 0;
  std::array<Known, 256> ours_{};    // options we perform (WILL/WONT)
  std::array<Known, 256> theirs_{};  // options the client performs (DO/DONT)
};

}  // namespace host
