#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/line_fd.h"
#include "host/line_kinds.h"
#include "host/telnet_filter.h"

namespace host {
namespace {

// A connected socket (or pipe) the BBS handed over.
class SocketLine : public FdLine {
 public:
  explicit SocketLine(int fd) : FdLine(fd, fd) {}

  void SetDtr(bool raise) override {
    if (raise || HungUp()) return;
    // Lowering DTR hangs up: shut the connection down even if the BBS still
    // holds the socket. A pipe cannot be shut down; closing our end (kept
    // taken by /dev/null) is the nearest thing.
    Flush();
    if (shutdown(InFd(), SHUT_RDWR) != 0) {
      int null = open("/dev/null", O_RDWR | O_CLOEXEC);
      if (null >= 0) {
        dup3(null, InFd(), O_CLOEXEC);
        close(null);
      }
    }
    MarkHungUp();
  }
};

class TelnetLine : public SocketLine {
 public:
  explicit TelnetLine(int fd) : SocketLine(fd) {}

 protected:
  void Receive(const uint8_t* bytes, size_t count) override {
    data_.clear();
    reply_.clear();
    filter_.Receive(bytes, count, data_, reply_);
    AppendInput(data_);
    QueueRaw(reply_);
  }
  void Encode(uint8_t ch) override { TelnetFilter::Escape(ch, OutputQueue()); }

 private:
  TelnetFilter filter_;
  std::string data_, reply_;
};

}  // namespace

std::unique_ptr<Line> OpenFdLine(int fd, std::string* error) {
  if (isatty(fd)) return OpenInheritedSerialLine(fd, error);
  return std::make_unique<SocketLine>(fd);
}
std::unique_ptr<Line> OpenTelnetLine(int fd, std::string*) { return std::make_unique<TelnetLine>(fd); }

}  // namespace host
