// The FOSSIL driver's functions, over the host's caller line. The port
// number is kept for the shape of the calls; there is one line per door.

#include "doorkit/kit.h"

namespace doorkit {

bool Kit::FossilInit(int port, std::string_view dropFileLine) {
  lineError_.clear();
  if (devices_.OpenLine) line_ = devices_.OpenLine(port + 1, Info.Bps, dropFileLine, &lineError_);
  lineReleased_ = false;
  WatchLineOutput();
  return line_ != nullptr;
}

uint8_t Kit::LineByte(uint16_t bps) {
  switch (bps) {
    case 300: return 0x43;
    case 600: return 0x63;
    case 1200: return 0x83;
    case 2400: return 0xA3;
    case 4800: return 0xC3;
    case 9600: return 0xE3;
    case 19200: return 0x03;
    case 38400: return 0x23;
    default: return 0x63;
  }
}

void Kit::FossilSetLine(int, uint16_t bps) {
  // The line is set to the speed itself: the line byte's 600 bps fallback
  // for speeds it cannot name would cut a real serial line to a crawl.
  if (line_ && !lineReleased_) line_->SetSpeed(bps);
}

void Kit::FossilSendChar(int, uint8_t ch) {
  if (line_ && !lineReleased_) line_->SendChar(ch);
}

int Kit::FossilReadChar(int) {
  if (!line_ || lineReleased_) return -1;
  return line_->ReadChar();
}

bool Kit::FossilDataReady(int) { return line_ && !lineReleased_ && line_->DataReady(); }

bool Kit::FossilCarrier(int) { return line_ && !lineReleased_ && line_->Carrier(); }

void Kit::FossilDeinit(int) {
  if (line_ && !lineReleased_) line_->Release();
  lineReleased_ = true;
}

void Kit::FossilSetDtr(int, bool raise) {
  if (line_ && !lineReleased_) line_->SetDtr(raise);
}

// The line's queue stands for the driver's transmit buffer: it empties, in
// one write, at the latest before the door next waits for anything, so a
// screen of strings costs a write or two instead of one per string.
void Kit::FossilFlushOutput(int) {
  if (line_ && !lineReleased_) line_->FlushSoon();
}

void Kit::ShowNow() {
  if (!IsLocal() && line_ && !lineReleased_) line_->Flush();
  Console().Present();
}

bool Kit::CarrierPresent() { return IsLocal() || FossilCarrier(Info.FossilPort); }

void Kit::HangUp() {
  StatusPreamble();
  if (IsLocal()) return;
  PauseMs(400);
  FossilSetDtr(Info.FossilPort, false);
  PauseMs(400);
  FossilSetDtr(Info.FossilPort, true);
  PauseMs(400);
}

void Kit::KitExitHandler() {
  ending_ = true;
  // DTR stays as it is: after a normal end the BBS still has the caller.
  if (!IsLocal()) {
    if (line_ && !lineReleased_) line_->Flush();
    FossilDeinit(Info.FossilPort);
  }
}

}  // namespace doorkit
