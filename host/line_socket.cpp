#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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
  explicit TelnetLine(int fd) : SocketLine(fd) {
    // Leaves with the first output, before the door first waits.
    std::string offer;
    filter_.Offer(offer);
    QueueRaw(offer);
  }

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

// A BBS that listens for its door answers at once; this only bounds a host
// that drops the connection attempt silently.
constexpr int kConnectTimeoutMs = 10000;

// Connects one socket for `address`; an errno value, 0 on success.
int ConnectOne(const addrinfo& address, int& fd) {
  fd = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
              address.ai_protocol);
  if (fd < 0) return errno;
  int failure = 0;
  if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
    failure = errno;
    if (failure == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int ready;
      do ready = poll(&p, 1, kConnectTimeoutMs);
      while (ready < 0 && errno == EINTR);
      failure = ETIMEDOUT;
      if (ready > 0) {
        socklen_t size = sizeof failure;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) failure = errno;
      }
    }
  }
  if (failure != 0) {
    close(fd);
    fd = -1;
    return failure;
  }
  // The line's reads and writes wait in poll() themselves.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);  // keys echo at once
  return 0;
}

}  // namespace

std::unique_ptr<Line> OpenConnectLine(const std::string& hostName, const std::string& port,
                                      std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string where = hostName + ":" + port;
  if (int status = getaddrinfo(hostName.c_str(), port.c_str(), &hints, &found); status != 0) {
    if (error) *error = "cannot connect to " + where + ": " + gai_strerror(status);
    return nullptr;
  }
  int fd = -1, failure = 0;
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) failure = ConnectOne(*a, fd);
  freeaddrinfo(found);
  if (fd < 0) {
    if (error) *error = "cannot connect to " + where + ": " + std::strerror(failure);
    return nullptr;
  }
  return std::make_unique<SocketLine>(fd);
}

std::unique_ptr<Line> OpenFdLine(int fd, std::string* error) {
  if (isatty(fd)) return OpenInheritedSerialLine(fd, error);
  return std::make_unique<SocketLine>(fd);
}
std::unique_ptr<Line> OpenTelnetLine(int fd, std::string*) {
  return std::make_unique<TelnetLine>(fd);
}

}  // namespace host
