#pragma once
// The caller's line over file descriptors: the part every kind of line
// shares (queued output written in one go, input read in blocks, hang-up
// seen on every path). The kinds add their own opening, DTR and carrier.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "host/line.h"

namespace host {

class FdLine : public Line {
 public:
  // Output leaves when this much is queued, or at Flush().
  static constexpr size_t kOutputBlock = 4096;
  // Input read ahead of the door; beyond it the kernel keeps the bytes.
  static constexpr size_t kInputLimit = 65536;

  FdLine(int inFd, int outFd);
  ~FdLine() override;
  FdLine(const FdLine&) = delete;
  FdLine& operator=(const FdLine&) = delete;

  bool DataReady() override;
  int ReadChar() override;
  void SendChar(uint8_t ch) override;
  void Flush() override;
  void SetOutputWatch(OutputWatch watch) override { watch_ = std::move(watch); }
  void FlushSoon() override {}  // queued output goes before the next block
  bool Carrier() override;
  void SetSpeed(uint32_t) override {}
  int PollFd() const override { return hungUp_ ? -1 : inFd_; }
  void Release() override { Flush(); }

  bool HungUp() const { return hungUp_; }

 protected:
  // Received bytes on their way to the door (telnet filters them here;
  // answers it queues with QueueRaw).
  virtual void Receive(const uint8_t* bytes, size_t count) {
    input_.append(reinterpret_cast<const char*>(bytes), count);
  }
  // A byte on its way out (telnet doubles 0xFF).
  virtual void Encode(uint8_t ch) { output_.push_back(static_cast<char>(ch)); }
  // Carrier detect from modem lines; lines without them always have it.
  virtual bool ModemCarrier() { return true; }

  void QueueRaw(const std::string& bytes) { output_ += bytes; }
  std::string& OutputQueue() { return output_; }
  void AppendInput(const std::string& bytes) { input_ += bytes; }
  void MarkHungUp();
  int InFd() const { return inFd_; }
  int OutFd() const { return outFd_; }

 private:
  // Waits up to timeoutMs (-1: for ever) for input and reads one block.
  void Fill(int timeoutMs);
  bool OutputBroken();
  // Writes what the descriptor takes at once; false when it took nothing.
  bool WriteSome();
  // Sleeps until the output can take more, the clock moves, a signal or
  // `seconds` (negative: no limit).
  void WaitWritable(double seconds);

  int inFd_, outFd_;
  bool hungUp_ = false;
  std::string input_;
  size_t inputPos_ = 0;
  std::string output_;
  OutputWatch watch_;
  bool flushing_ = false;
  bool progressed_ = true;  // output went out since the watch was last asked
};

}  // namespace host
