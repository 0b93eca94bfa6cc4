#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/line_fd.h"
#include "host/line_kinds.h"
#include "host/process_signals.h"

namespace host {

void MakeRawModes(termios& modes) {
  modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~OPOST;
  modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
  modes.c_cflag |= CS8 | CREAD;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
}

unsigned SpeedCode(uint32_t bps) {
  switch (bps) {
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return 0;
  }
}

namespace {

// A serial device with a modem on it; a pseudo-terminal may stand in.
class SerialLine : public FdLine {
 public:
  SerialLine(int fd, int guard) : FdLine(fd, fd), guard_(guard) {}
  ~SerialLine() override { RestoreTerminal(guard_); }

  void SetDtr(bool raise) override {
    int bits = TIOCM_DTR;
    ioctl(InFd(), raise ? TIOCMBIS : TIOCMBIC, &bits);
  }

  void SetSpeed(uint32_t bps) override { SetDeviceSpeed(InFd(), bps); }

  void Release() override {
    Flush();
    tcdrain(InFd());
    RestoreTerminal(guard_);
    guard_ = -1;
  }

  static void SetDeviceSpeed(int fd, uint32_t bps) {
    unsigned code = SpeedCode(bps);
    termios modes{};
    if (code == 0 || tcgetattr(fd, &modes) != 0) return;  // keep the rate the port has
    cfsetispeed(&modes, code);
    cfsetospeed(&modes, code);
    tcsetattr(fd, TCSADRAIN, &modes);
  }

 protected:
  // DCD, when the device reports modem lines at all.
  bool ModemCarrier() override {
    if (noModemLines_) return true;
    int bits = 0;
    if (ioctl(InFd(), TIOCMGET, &bits) != 0) {
      noModemLines_ = true;
      return true;
    }
    return (bits & TIOCM_CAR) != 0;
  }

 private:
  int guard_;
  bool noModemLines_ = false;
};

}  // namespace

std::unique_ptr<Line> OpenSerialLine(const std::string& path, uint32_t bps, std::string* error) {
  // Non-blocking open: do not wait for carrier; reads go through poll().
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  termios modes{};
  if (tcgetattr(fd, &modes) != 0) {
    if (error) *error = path + ": not a serial device";
    close(fd);
    return nullptr;
  }
  int guard = GuardTerminal(fd);
  MakeRawModes(modes);
  // Carrier is read from the modem lines, not left to the driver, and the
  // port keeps DTR up when it is closed: after the door the BBS still has
  // its caller.
  modes.c_cflag |= CLOCAL;
  modes.c_cflag &= ~HUPCL;
  tcsetattr(fd, TCSANOW, &modes);
  SerialLine::SetDeviceSpeed(fd, bps);
  auto line = std::make_unique<SerialLine>(fd, guard);
  line->SetDtr(true);
  return line;
}

std::unique_ptr<Line> OpenInheritedSerialLine(int fd, std::string*) {
  // The BBS set the port up and keeps it after the door: only the modes the
  // door needs change, and they go back at the end.
  int guard = GuardTerminal(fd);
  termios modes{};
  if (tcgetattr(fd, &modes) == 0) {
    MakeRawModes(modes);
    tcsetattr(fd, TCSANOW, &modes);
  }
  return std::make_unique<SerialLine>(fd, guard);
}

}  // namespace host
