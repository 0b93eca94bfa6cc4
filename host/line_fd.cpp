#include "host/line_fd.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/process_signals.h"
#include "host/queued_output.h"

namespace host {

FdLine::FdLine(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) { RegisterQueuedOutput(this); }

FdLine::~FdLine() { UnregisterQueuedOutput(this); }

void FdLine::MarkHungUp() {
  hungUp_ = true;
  output_.clear();
}

void FdLine::Fill(int timeoutMs) {
  if (hungUp_) return;
  pollfd p{inFd_, POLLIN, 0};
  int ready = poll(&p, 1, timeoutMs);
  if (ready <= 0) return;  // nothing yet, or a signal: the caller looks again
  if (p.revents & POLLNVAL) {
    MarkHungUp();
    return;
  }
  if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) return;
  if (input_.size() - inputPos_ >= kInputLimit) {
    if (p.revents & (POLLHUP | POLLERR)) MarkHungUp();
    return;
  }
  uint8_t buffer[4096];
  ssize_t n = read(inFd_, buffer, sizeof buffer);
  if (n > 0) {
    if (inputPos_ == input_.size()) {
      input_.clear();
      inputPos_ = 0;
    } else if (inputPos_ >= sizeof buffer) {
      input_.erase(0, inputPos_);
      inputPos_ = 0;
    }
    Receive(buffer, static_cast<size_t>(n));
    if (!output_.empty()) Flush();  // answers to the telnet client go at once
  } else if (n == 0) {
    MarkHungUp();  // end of file: the peer closed
  } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
    MarkHungUp();  // EIO from a closed pseudo-terminal, ECONNRESET ...
  }
}

bool FdLine::DataReady() {
  if (inputPos_ < input_.size()) return true;
  Fill(0);
  return inputPos_ < input_.size();
}

int FdLine::ReadChar() {
  for (;;) {
    if (inputPos_ < input_.size()) return static_cast<uint8_t>(input_[inputPos_++]);
    if (hungUp_ || HangupSignalled()) return -1;
    Flush();
    Fill(-1);
  }
}

void FdLine::SendChar(uint8_t ch) {
  if (hungUp_) return;
  Encode(ch);
  if (output_.size() >= kOutputBlock) Flush();
}

void FdLine::Flush() {
  size_t done = 0;
  while (done < output_.size() && !hungUp_) {
    ssize_t n = write(outFd_, output_.data() + done, output_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor with a full buffer: sleep until it drains.
      pollfd p{outFd_, POLLOUT, 0};
      if (poll(&p, 1, -1) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) MarkHungUp();
    } else if (n < 0 && errno == EINTR) {
      if (HangupSignalled()) MarkHungUp();
    } else {
      MarkHungUp();  // EPIPE, ECONNRESET, EIO: the caller is gone
    }
  }
  output_.clear();
}

bool FdLine::OutputBroken() {
  if (outFd_ == inFd_) return false;
  // A pipe whose reader went away shows POLLERR on the writing end.
  pollfd p{outFd_, 0, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

bool FdLine::Carrier() {
  if (hungUp_) return false;
  if (HangupSignalled()) {
    MarkHungUp();
    return false;
  }
  // Look at the line without blocking: what is there is kept for the door,
  // a hang-up shows as end of file or an error.
  Fill(0);
  if (!hungUp_ && OutputBroken()) MarkHungUp();
  if (hungUp_) return false;
  return ModemCarrier();
}

}  // namespace host
