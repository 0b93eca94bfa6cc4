// The stage between the door and whatever line carries the caller: clears
// that home the cursor, and the caller's character set.

#include <poll.h>

#include <cstdlib>
#include <string_view>
#include <utility>

#include "host/caller_charset.h"
#include "host/clock.h"
#include "host/cp437.h"
#include "host/line_kinds.h"

namespace host {
namespace {

// A terminal that has not answered the position request by then is taken
// for one that never will (CP437 BBS terminals often do not).
constexpr double kProbeSeconds = 0.5;

class CallerLine : public Line {
 public:
  CallerLine(std::unique_ptr<Line> inner, bool utf8)
      : inner_(std::move(inner)), utf8_(utf8), output_(utf8) {}

  // Tells a UTF-8 terminal from a CP437 one: at column 1, "é" is one column
  // in UTF-8 and two (its two bytes) in CP437. The line is blanked again in
  // the same write, before the answer comes.
  void Detect() {
    for (char c : std::string_view("\r\xC3\xA9\x1b[6n\r\x1b[K"))
      inner_->SendChar(static_cast<uint8_t>(c));
    inner_->Flush();
    const double deadline = RealMonotonic() + kProbeSeconds;
    std::string seen;
    int column = 0;
    while (column == 0) {
      while (column == 0 && inner_->DataReady()) {
        int ch = inner_->ReadChar();
        if (ch < 0) break;
        seen.push_back(static_cast<char>(ch));
        column = ReportedColumn(seen);
      }
      double left = deadline - RealMonotonic();
      if (column != 0 || left <= 0 || !inner_->Carrier() || inner_->PollFd() < 0) break;
      pollfd p{inner_->PollFd(), POLLIN, 0};
      poll(&p, 1, static_cast<int>(left * 1000) + 1);
    }
    SetUtf8(column == 2);
    // Keys typed meanwhile are the caller's.
    for (char c : seen) Take(static_cast<uint8_t>(c));
  }

  bool DataReady() override {
    while (pending_.empty() && inner_->DataReady()) {
      int ch = inner_->ReadChar();
      if (ch < 0) break;
      Take(static_cast<uint8_t>(ch));
    }
    return !pending_.empty();
  }
  int ReadChar() override {
    while (pending_.empty()) {
      int ch = inner_->ReadChar();
      if (ch < 0) return -1;
      Take(static_cast<uint8_t>(ch));
    }
    uint8_t ch = static_cast<uint8_t>(pending_.front());
    pending_.erase(0, 1);
    return ch;
  }
  void SendChar(uint8_t ch) override {
    wire_.clear();
    output_.Put(ch, wire_);
    for (char c : wire_) inner_->SendChar(static_cast<uint8_t>(c));
  }
  void Flush() override { inner_->Flush(); }
  void SetOutputWatch(OutputWatch watch) override { inner_->SetOutputWatch(std::move(watch)); }
  void FlushSoon() override { inner_->FlushSoon(); }
  bool Carrier() override { return inner_->Carrier(); }
  void SetDtr(bool raise) override { inner_->SetDtr(raise); }
  void SetSpeed(uint32_t bps) override { inner_->SetSpeed(bps); }
  int PollFd() const override { return inner_->PollFd(); }
  void Release() override { inner_->Release(); }

 private:
  void SetUtf8(bool utf8) {
    utf8_ = utf8;
    output_ = CallerOutput(utf8);
  }
  void Take(uint8_t byte) {
    if (utf8_)
      input_.Put(byte, pending_);
    else
      pending_.push_back(static_cast<char>(byte));
  }
  // The column of a cursor position report (ESC [ row ; column R) at the
  // end of `seen`, which then loses it; 0 while there is none.
  static int ReportedColumn(std::string& seen) {
    if (seen.empty() || seen.back() != 'R') return 0;
    size_t start = seen.rfind("\x1b[");
    if (start == std::string::npos) return 0;
    std::string_view body(seen.data() + start + 2, seen.size() - start - 3);
    size_t semicolon = body.find(';');
    if (semicolon == std::string_view::npos || semicolon == 0) return 0;
    int column = 0;
    for (char c : body.substr(semicolon + 1)) {
      if (c < '0' || c > '9' || column > 999) return 0;
      column = column * 10 + (c - '0');
    }
    for (char c : body.substr(0, semicolon))
      if (c < '0' || c > '9') return 0;
    seen.erase(start);
    return column;
  }

  std::unique_ptr<Line> inner_;
  bool utf8_;
  CallerOutput output_;
  Utf8Input input_;
  std::string pending_;  // CP437 bytes for the door
  std::string wire_;
};

}  // namespace

std::unique_ptr<Line> OpenCallerLine(std::unique_ptr<Line> inner, Charset charset) {
  if (!inner) return inner;
  auto line = std::make_unique<CallerLine>(std::move(inner), charset == Charset::Utf8);
  if (charset == Charset::Auto) line->Detect();
  return line;
}

}  // namespace host
