#include "host/line_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "host/clock.h"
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

bool FdLine::WriteSome() {
  // The descriptor may be shared with the BBS: it is non-blocking only for
  // this write, so that a caller who stops reading cannot hold the door in
  // the kernel.
  int flags = fcntl(outFd_, F_GETFL);
  bool toggle = flags >= 0 && !(flags & O_NONBLOCK);
  if (toggle) fcntl(outFd_, F_SETFL, flags | O_NONBLOCK);
  ssize_t n = write(outFd_, output_.data(), output_.size());
  int error = errno;
  if (toggle) fcntl(outFd_, F_SETFL, flags);
  if (n > 0) {
    output_.erase(0, static_cast<size_t>(n));
    progressed_ = true;
    return true;
  }
  if (n == 0 || error == EAGAIN || error == EWOULDBLOCK) return false;
  if (error == EINTR) {
    if (HangupSignalled()) MarkHungUp();
    return false;
  }
  MarkHungUp();  // EPIPE, ECONNRESET, EIO: the caller is gone
  return false;
}

void FdLine::WaitWritable(double seconds) {
  pollfd fds[3];
  nfds_t count = 0;
  fds[count++] = {outFd_, POLLOUT, 0};
  Clock& clock = ProcessClock();
  int clockSlot = -1, signalSlot = -1;
  if (clock.ChangeFd() >= 0) {
    clockSlot = static_cast<int>(count);
    fds[count++] = {clock.ChangeFd(), POLLIN, 0};
  }
  if (SignalWakeFd() >= 0) {
    signalSlot = static_cast<int>(count);
    fds[count++] = {SignalWakeFd(), POLLIN, 0};
  }
  int timeoutMs = -1;
  if (seconds >= 0) timeoutMs = static_cast<int>(std::min(std::ceil(seconds * 1000.0), 86400000.0));
  if (poll(fds, count, timeoutMs) <= 0) return;
  if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) MarkHungUp();
  if (clockSlot >= 0 && (fds[clockSlot].revents & POLLIN)) clock.AcknowledgeChange();
  if (signalSlot >= 0 && (fds[signalSlot].revents & POLLIN)) DrainSignalWake();
  if (HangupSignalled()) MarkHungUp();
}

void FdLine::Flush() {
  if (flushing_) {
    // Output sent from inside the watch (the time-limit notice, a telnet
    // answer) goes as far as the line takes it; the outer Flush has the rest.
    while (!hungUp_ && !output_.empty() && WriteSome()) {
    }
    return;
  }
  flushing_ = true;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{flushing_};
  while (!hungUp_ && !output_.empty()) {
    if (WriteSome() || hungUp_) continue;
    double seconds = -1;
    if (watch_) {
      bool progressed = progressed_;
      progressed_ = false;
      seconds = watch_(progressed);
      if (hungUp_ || output_.empty()) break;
      if (seconds < 0) {
        MarkHungUp();
        break;
      }
    }
    WaitWritable(seconds);
  }
  if (hungUp_) output_.clear();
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
