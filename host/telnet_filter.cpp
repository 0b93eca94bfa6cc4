/*
 * Strips telnet commands out of the caller's byte stream and answers option requests. Receive runs
 * a state machine one byte at a time; its state outlives the call, so a command cut in two by a
 * socket read resumes with the next one. Completed option commands go to Negotiate, which shares
 * the two option tables with Offer: an option Offer has marked as asked gets no second request
 * when the client agrees.
 */
#include "host/telnet_filter.h"

namespace host {

using namespace telnet;

namespace {
// We echo the caller's keys and want character-at-a-time input; 8-bit data
// (CP437) is welcome both ways.
bool WeWill(uint8_t option) {
  return option == kEcho || option == kSuppressGoAhead || option == kBinary;
}
bool TheyMay(uint8_t option) { return option == kSuppressGoAhead || option == kBinary; }

void Send(std::string& reply, uint8_t verb, uint8_t option) {
  reply.push_back(static_cast<char>(IAC));
  reply.push_back(static_cast<char>(verb));
  reply.push_back(static_cast<char>(option));
}
}  // namespace

// Only a change of state is answered, so two sides that both acknowledge
// everything cannot loop; the answer to our own request is not answered.
void TelnetFilter::Negotiate(uint8_t verb, uint8_t option, std::string& reply) {
  switch (verb) {
    case DO:
      if (WeWill(option)) {
        if (ours_[option] != Known::On && ours_[option] != Known::Asked) Send(reply, WILL, option);
        ours_[option] = Known::On;
      } else {
        // A first DO for an unsupported option finds Unknown, sends WONT and stores Off, so a
        // repeat of it stays silent.
        if (ours_[option] != Known::Off) Send(reply, WONT, option);
        ours_[option] = Known::Off;
      }
      break;
    case DONT:
      // After Asked, the DONT is the client's refusal of our WILL and needs no answer; from
      // Unknown or On it gets a WONT.
      if (ours_[option] != Known::Off && ours_[option] != Known::Asked) Send(reply, WONT, option);
      ours_[option] = Known::Off;
      break;
    case WILL:
      if (TheyMay(option)) {
        if (theirs_[option] != Known::On && theirs_[option] != Known::Asked)
          Send(reply, DO, option);
        theirs_[option] = Known::On;
      } else {
        if (theirs_[option] != Known::Off) Send(reply, DONT, option);
        theirs_[option] = Known::Off;
      }
      break;
    case WONT:
      if (theirs_[option] != Known::Off && theirs_[option] != Known::Asked)
        Send(reply, DONT, option);
      theirs_[option] = Known::Off;
      break;
  }
}

void TelnetFilter::Offer(std::string& reply) {
  for (uint8_t option : {kEcho, kSuppressGoAhead}) {
    // Only options still Unknown are asked for, so a second call adds nothing. On a fresh filter
    // the whole reply is nine bytes: 255 251 1, 255 251 3, 255 253 3.
    if (ours_[option] == Known::Unknown) {
      Send(reply, WILL, option);
      ours_[option] = Known::Asked;
    }
  }
  if (theirs_[kSuppressGoAhead] == Known::Unknown) {
    Send(reply, DO, kSuppressGoAhead);
    theirs_[kSuppressGoAhead] = Known::Asked;
  }
}

void TelnetFilter::Receive(const uint8_t* bytes, size_t count, std::string& data,
                           std::string& reply) {
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    switch (state_) {
      case State::AfterCr:
        state_ = State::Data;
        // Any other byte falls through and is handled as usual: 13 0 65 yields 13 65.
        if (b == 0 || b == '\n') break;  // the CR already went out
        [[fallthrough]];
      case State::Data:
        if (b == IAC) {
          state_ = State::Command;
        } else {
          data.push_back(static_cast<char>(b));
          if (b == '\r') state_ = State::AfterCr;
        }
        break;
      case State::Command:
        if (b == IAC) {
          data.push_back(static_cast<char>(IAC));
          state_ = State::Data;
        } else if (b == DO || b == DONT || b == WILL || b == WONT) {
          verb_ = b;
          state_ = State::Option;
        } else if (b == SB) {
          state_ = State::Sub;
        } else {
          state_ = State::Data;  // NOP, GA, AYT, BRK ... and anything malformed: dropped
        }
        break;
      case State::Option:
        Negotiate(verb_, b, reply);
        state_ = State::Data;
        break;
      case State::Sub:
        // Subnegotiation contents are discarded; only IAC SE leads back to data.
        if (b == IAC) state_ = State::SubIac;
        break;
      case State::SubIac:
        state_ = (b == SE) ? State::Data : State::Sub;  // IAC IAC inside stays inside
        break;
    }
  }
}

}  // namespace host
