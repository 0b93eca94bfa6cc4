/*
 * Runs a program as a child process with its caller line, console, stdout and stderr on ptys,
 * sockets or pipes, so that a test can drive and watch it. Start builds the descriptors,
 * environment and arguments, forks, execs, and last starts the pump thread. The pump polls the
 * descriptors, passes what it reads to the owning Side's terminal and byte log, and collects the
 * exit status. It bumps seq_ under mu_ and notifies cv_, which is what the wait methods sleep on.
 * Tests write directly under a side's writeMu_, but hang-ups are requests that the pump carries
 * out after a byte on the wake pipe.
 */
#include "tests/harness/door_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace harness {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Takes the reason from errno at the moment of the call.
std::runtime_error SysError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

struct Pty {
  // Both ends are -1 until openpty fills them in.
  int master = -1;
  int slave = -1;
  std::string path;
};

// The master is made non-blocking because Drain reads until EAGAIN; the slave is left blocking for
// the program. With raw set, the line discipline does no echo, line editing or newline
// translation, so bytes pass unchanged both ways.
Pty OpenPty(int columns, int rows, bool raw) {
  Pty p;
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (::openpty(&p.master, &p.slave, nullptr, nullptr, &ws) != 0) throw SysError("openpty");
  ::fcntl(p.master, F_SETFD, FD_CLOEXEC);
  ::fcntl(p.slave, F_SETFD, FD_CLOEXEC);
  if (raw) {
    struct termios t;
    ::tcgetattr(p.slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(p.slave, TCSANOW, &t);
  }
  char name[128];
  if (::ttyname_r(p.slave, name, sizeof name) != 0) throw SysError("ttyname_r");
  p.path = name;
  SetNonBlocking(p.master);
  return p;
}

// A connected loopback TCP pair: {client (ours), server (the program's)}.
std::pair<int, int> TcpPair() {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) throw SysError("socket");
  // The port stays 0, so the kernel picks a free one. getsockname then writes the chosen port back
  // into addr, which the connect below uses.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // close may overwrite errno, and SysError has to report the call that failed.
    int e = errno;
    ::close(listener);
    errno = e;
    throw SysError("loopback listener");
  }
  // The kernel completes the connection in the listen backlog, so connect returns before accept4
  // has run and one thread can make both ends.
  int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (client < 0 || ::connect(client, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(listener);
    throw SysError("loopback connect");
  }
  int server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
  if (server < 0) throw SysError("loopback accept");
  // Without TCP_NODELAY small writes could be held back to be merged, which would blur the timing
  // a test sees.
  int one = 1;
  ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return {client, server};
}

// An empty TMPDIR counts as unset. mkdtemp replaces the six X characters inside tmpl's own buffer,
// so tmpl holds the real path afterwards.
std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/pollark-clock-XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw SysError("mkdtemp");
  return tmpl;
}

// Resetting to -1 makes a second call on the same descriptor do nothing, instead of closing a
// number that has been reused since.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// Makes bytes printable for failure messages. ESC becomes \x1B, a backslash becomes \x5C so that
// it cannot be taken for an escape, and UTF-8 is shown byte by byte, as in \xC3\xA9. A newline is
// written as \n followed by a real line break, to keep long output readable.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (b == '\n') {
      out += "\\n\n";
    } else if (b < 0x20 || b >= 0x7F || b == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// The sequence fed first is the one that switches xterm's cursor keys to application mode, so it
// has to come before the key is looked up.
std::string XtermKey(Key key) {
  VTerminal t(Decoding::Utf8);
  t.Feed("\x1b[?1h");
  return t.KeyBytes(key);
}

// ---------------------------------------------------------------- Program

Program Program::Plark(std::vector<std::string> args) {
  Program p;
  p.binary = std::string(POLLARK_BIN_DIR) + "/plark";
  p.args = std::move(args);
  return p;
}

// The console takes stdin and stdout here. Start accepts that because there is no line that could
// claim them as well.
Program Program::Plsetup(std::vector<std::string> args) {
  Program p;
  p.binary = std::string(POLLARK_BIN_DIR) + "/plsetup";
  p.args = std::move(args);
  p.line = LineKind::None;
  p.console = ConsoleKind::Stdio;
  return p;
}

// Start also uses cwd as the program's HOME. Without it the program would run in the test runner's
// current directory.
Program Program::Plark(const TempDir& dir, std::vector<std::string> args) {
  Program p = Plark(std::move(args));
  p.cwd = dir.Work();
  return p;
}

Program Program::Plsetup(const TempDir& dir, std::vector<std::string> args) {
  Program p = Plsetup(std::move(args));
  p.cwd = dir.Work();
  return p;
}

// The script is a single argument after -c, so the shell itself does all splitting and quoting.
Program Program::Shell(std::string script) {
  Program p;
  p.binary = "/bin/sh";
  p.args = {"-c", std::move(script)};
  return p;
}

// ---------------------------------------------------------------- Side

Side::Side(DoorProcess* owner, std::string name, Decoding decoding, int columns, int rows)
    : owner_(owner),
      name_(std::move(name)),
      terminal_(std::make_unique<VTerminal>(decoding, columns, rows)) {}

// Returns a copy, because the pump may append to raw_ as soon as the lock is released.
std::string Side::Raw() const {
  std::lock_guard lock(owner_->mu_);
  return raw_;
}

size_t Side::RawSize() const {
  std::lock_guard lock(owner_->mu_);
  return raw_.size();
}

bool Side::Closed() const {
  std::lock_guard lock(owner_->mu_);
  return closed_;
}

// The received bytes before commands are taken out. It stays empty on a side without telnet, since
// only the telnet branch of Received fills it.
std::string Side::TelnetRaw() const {
  std::lock_guard lock(owner_->mu_);
  return telnetRaw_;
}

// Holds completed commands in order of arrival. One that is split over two reads appears once its
// last byte is in.
std::vector<Side::TelnetCommand> Side::TelnetReceived() const {
  std::lock_guard lock(owner_->mu_);
  return telnetIn_;
}

// Holds writeMu_ for the whole call, so bytes of two callers do not mix and CloseSide cannot close
// the descriptor halfway. Besides the tests, the pump calls it to send terminal replies.
void Side::Write(std::string_view bytes) {
  std::lock_guard lock(writeMu_);
  if (fd_ < 0) {
    if (mayVanish_) return;
    ADD_FAILURE() << "cannot send " << Escaped(bytes) << " on the " << name_
                  << " side: it is not connected";
    return;
  }
  // One deadline covers the whole call, however many partial writes it takes.
  auto deadline = SteadyClock::now() + std::chrono::duration<double>(kTimeout);
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return; a SIGPIPE could end the
    // test runner.
    ssize_t n = isSocket_ ? ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL)
                          : ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now())
              .count());
      if (left <= 0) {
        ADD_FAILURE() << "the " << name_ << " side took no input for " << kTimeout << " s";
        return;
      }
      // A program that has ended reads no more: stop waiting for room, as
      // for a closed line (a pty stays open while its slave is held).
      pollfd p[2] = {{fd_, POLLOUT, 0}, {owner_->pidFd_, POLLIN, 0}};
      ::poll(p, owner_->pidFd_ >= 0 ? 2 : 1, left);
      if (owner_->pidFd_ >= 0 && (p[1].revents & POLLIN)) return;
      continue;
    }
    // The program's end is gone; a test may be checking just that.
    return;
  }
}

// Skips the telnet escaping that Send does, so a 0xFF byte goes out single.
void Side::SendRaw(std::string_view bytes) { Write(bytes); }

// On a telnet side a data byte equal to IAC is doubled, and with crNul_ a CR is followed by NUL.
// For example FF 0D goes out as FF FF 0D 00.
void Side::Send(std::string_view bytes) {
  if (!telnet_) {
    Write(bytes);
    return;
  }
  std::string out;
  for (char c : bytes) {
    out += c;
    if (static_cast<uint8_t>(c) == telnet::kIac) out += c;
    if (c == '\r' && crNul_) out += '\0';
  }
  Write(out);
}

// Setting the size on the master changes it for the slave too, and the kernel signals SIGWINCH to
// the pty's foreground process group when the size differs. The side's own terminal_ is not
// resized here. writeMu_ keeps the pump from closing the descriptor during the ioctl.
void Side::ResizeWindow(int columns, int rows) {
  std::lock_guard<std::mutex> lock(writeMu_);
  struct winsize ws {};
  ws.ws_col = static_cast<unsigned short>(columns);
  ws.ws_row = static_cast<unsigned short>(rows);
  if (fd_ < 0 || isSocket_ || ::ioctl(fd_, TIOCSWINSZ, &ws) != 0)
    ADD_FAILURE() << name_ << ": cannot resize (not a pty, or gone)";
}

// The side's own terminal chooses the bytes, and going through Send keeps the telnet escaping.
void Side::SendKey(Key key) { Send(terminal_->KeyBytes(key)); }

// Goes straight to Write, as Send would double the leading IAC and turn the command into data.
void Side::SendTelnet(uint8_t command, uint8_t option) {
  char bytes[3] = {static_cast<char>(telnet::kIac), static_cast<char>(command),
                   static_cast<char>(option)};
  Write(std::string_view(bytes, 3));
}

// Pump thread: bytes from the program.
void Side::StopReading() {
  // No wake is needed: if data ends the pump's current poll, Drain checks this flag before it
  // reads. Output then collects in the kernel, and the program can block once the buffers are
  // full. When the program exits, the pump reads the rest in spite of the flag.
  std::lock_guard lock(owner_->mu_);
  readingStopped_ = true;
}

void Side::ResumeReading() {
  {
    std::lock_guard lock(owner_->mu_);
    readingStopped_ = false;
  }
  // The pump may be asleep in a poll set built without this side, and with no timeout. The wake
  // makes it build the set again.
  owner_->Wake();
}

// Counts bytes the kernel holds for our end that the pump has not read, telnet commands included.
// Zero also stands for a closed side or a failed ioctl.
size_t Side::Unread() {
  std::lock_guard lock(writeMu_);
  int n = 0;
  if (fd_ < 0 || ::ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<size_t>(n);
}

// Runs on the pump thread. telnetState_ and telnetCurrent_ outlive the call, so a command may be
// split at any byte between two reads. For example 'A' IAC WILL 1 'B' gives the text "AB" and one
// command with option 1.
void Side::Received(const char* data, size_t n) {
  std::string text;
  if (telnet_) {
    // The client's half of telnet: commands are kept apart from the text.
    std::lock_guard lock(owner_->mu_);
    telnetRaw_.append(data, n);
    for (size_t i = 0; i < n; ++i) {
      auto b = static_cast<uint8_t>(data[i]);
      switch (telnetState_) {
        case 0:  // text
          if (b == telnet::kIac) {
            telnetState_ = 1;
          } else {
            text += static_cast<char>(b);
          }
          break;
        case 1:  // after IAC
          if (b == telnet::kIac) {
            text += static_cast<char>(b);
            telnetState_ = 0;
          } else if (b >= telnet::kWill && b <= telnet::kDont) {
            // These four commands carry an option byte, so the command is kept back until state 2
            // has read it.
            telnetCurrent_ = TelnetCommand{b, 0, {}};
            telnetState_ = 2;
          } else if (b == telnet::kSb) {
            telnetCurrent_ = TelnetCommand{b, 0, {}};
            telnetState_ = 3;
          } else {
            // Other commands are complete after one byte and are recorded with option 0.
            telnetIn_.push_back(TelnetCommand{b, 0, {}});
            telnetState_ = 0;
          }
          break;
        case 2:  // option of WILL/WONT/DO/DONT
          telnetCurrent_.option = b;
          telnetIn_.push_back(telnetCurrent_);
          telnetState_ = 0;
          break;
        case 3:  // first byte of a subnegotiation: its option
          telnetCurrent_.option = b;
          telnetState_ = 4;
          break;
        case 4:  // subnegotiation data
          if (b == telnet::kIac) {
            telnetState_ = 5;
          } else {
            telnetCurrent_.subnegotiation += static_cast<char>(b);
          }
          break;
        case 5:  // IAC inside a subnegotiation
          if (b == telnet::kSe) {
            telnetIn_.push_back(telnetCurrent_);
            telnetState_ = 0;
          } else {
            // State 4 has dropped the first IAC, so the pair IAC IAC leaves one 0xFF byte in the
            // data.
            telnetCurrent_.subnegotiation += static_cast<char>(b);
            telnetState_ = 4;
          }
          break;
      }
    }
  } else {
    text.assign(data, n);
  }
  // Fed before raw_ grows, so a test that sees new bytes in raw_ knows the terminal has been given
  // them.
  terminal_->Feed(text);
  {
    std::lock_guard lock(owner_->mu_);
    raw_ += text;
  }
  if (answerQueries_) {
    // Sent with mu_ released, because Write can wait up to kTimeout for room and would otherwise
    // hold up everyone who needs the lock.
    std::string replies = terminal_->TakeReplies();
    if (!replies.empty()) Write(replies);
  } else {
    // Taken even though they are not sent, so old replies do not collect in the terminal.
    terminal_->TakeReplies();
  }
}

::testing::AssertionResult Side::Wait(const std::function<bool()>& done, std::string_view what,
                                      double timeout) {
  // The base of the other waits except WaitForQuiet. done runs without mu_ held, because
  // predicates such as the one in WaitForRaw lock it themselves.
  auto deadline = SteadyClock::now() + std::chrono::duration<double>(timeout);
  for (;;) {
    // seq and closed are read before done is tried. If seq is 7 and the pump moves it to 8 while
    // done returns false, the wait below ends at once and done is tried again. Reading closed
    // first also means that output which came before the close is still checked before the failure
    // is returned.
    uint64_t seq;
    bool closed;
    {
      std::lock_guard lock(owner_->mu_);
      seq = owner_->seq_;
      closed = closed_;
    }
    if (done()) return ::testing::AssertionSuccess();
    if (closed) {
      return ::testing::AssertionFailure()
             << what << ": the " << name_ << " side closed without it\n"
             << owner_->Describe();
    }
    std::unique_lock lock(owner_->mu_);
    if (!owner_->cv_.wait_until(lock, deadline, [&] { return owner_->seq_ != seq; })) {
      // done and Describe take mu_ themselves, so it is released first. The last try of done
      // catches a condition that became true without a change of seq_.
      lock.unlock();
      if (done()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure()
             << what << ": not there after " << timeout << " s on the " << name_ << " side\n"
             << owner_->Describe();
    }
  }
}

::testing::AssertionResult Side::WaitForText(std::string_view text, int column, int row,
                                             double timeout) {
  std::ostringstream what;
  what << "\"" << text << "\" at (" << column << "," << row << ")";
  return Wait([&] { return terminal_->HasTextAt(text, column, row); }, what.str(), timeout);
}

::testing::AssertionResult Side::WaitForTextAnywhere(std::string_view text, double timeout) {
  return Wait([&] { return terminal_->Find(text).has_value(); },
              "\"" + std::string(text) + "\" on the screen", timeout);
}

::testing::AssertionResult Side::WaitForRow(int row, std::string_view text, double timeout) {
  // Trailing spaces are cut because the row is compared in trimmed form: "Name  " waits for
  // "Name", and a text of spaces alone waits for a blank row.
  std::string want(text);
  while (!want.empty() && want.back() == ' ') want.pop_back();
  return Wait([&] { return terminal_->RowTrimmed(row) == want; },
              "row " + std::to_string(row) + " reading \"" + std::string(text) + "\"", timeout);
}

::testing::AssertionResult Side::WaitForRaw(std::string_view bytes, size_t since, double timeout) {
  // A match has to begin at or after offset since. Passing an earlier RawSize() leaves out older
  // output: with "abcabc" and since 1, "abc" is found at 3 and not at 0.
  return Wait(
      [&] {
        std::lock_guard lock(owner_->mu_);
        return since <= raw_.size() && raw_.find(bytes, since) != std::string::npos;
      },
      "bytes \"" + Escaped(bytes) + "\"", timeout);
}

::testing::AssertionResult Side::WaitForRawSize(size_t size, double timeout) {
  return Wait([&] { return RawSize() >= size; }, std::to_string(size) + " bytes", timeout);
}

::testing::AssertionResult Side::WaitUntil(const std::function<bool(const VTerminal&)>& done,
                                           std::string_view what, double timeout) {
  return Wait([&] { return done(*terminal_); }, what, timeout);
}

::testing::AssertionResult Side::WaitForQuiet(double quietSeconds, double timeout) {
  auto deadline = SteadyClock::now() + std::chrono::duration<double>(timeout);
  std::unique_lock lock(owner_->mu_);
  for (;;) {
    // Each growth of raw_ starts the quiet period again. With 0.5 s of quiet and a 2 s timeout,
    // output at 0.3 s moves the end to 0.8 s, and output after 1.5 s fails at once, as no full
    // period fits any more. The lock is held from here into the wait, so no growth is missed in
    // between. Telnet commands do not count, since raw_ holds text only.
    size_t size = raw_.size();
    auto quietUntil = SteadyClock::now() + std::chrono::duration<double>(quietSeconds);
    if (quietUntil > deadline) {
      return ::testing::AssertionFailure()
             << "the " << name_ << " side never went quiet for " << quietSeconds << " s";
    }
    bool changed = owner_->cv_.wait_until(lock, quietUntil, [&] { return raw_.size() != size; });
    if (!changed) return ::testing::AssertionSuccess();
  }
}

::testing::AssertionResult Side::WaitForClose(double timeout) {
  return Wait([&] { return Closed(); }, "the " + name_ + " side closing", timeout);
}

std::string Side::Snapshot() const { return terminal_->Snapshot(); }

// ---------------------------------------------------------------- DoorProcess

DoorProcess::DoorProcess(const Program& program) : program_(program) {
  auto side = [&](const char* name, Decoding d) {
    return std::unique_ptr<Side>(new Side(this, name, d, program.columns, program.rows));
  };
  caller_ = side("caller", program.callerDecoding);
  console_ = side("console", Decoding::Utf8);
  stdout_ = side("stdout", Decoding::Utf8);
  stderr_ = side("stderr", Decoding::Utf8);
  // A pipe has no tty to turn LF into CR LF, so the screens for stdout and stderr have to treat LF
  // as a full new line.
  stdout_->Screen().SetNewlineMode(true);
  stderr_->Screen().SetNewlineMode(true);
  // The destructor does not run when a constructor throws, so descriptors and the clock directory
  // are cleaned up here.
  try {
    Start(program);
  } catch (...) {
    for (Side* s : Sides()) {
      CloseFd(s->fd_);
      CloseFd(s->holdFd_);
    }
    CloseFd(wakeRead_);
    CloseFd(wakeWrite_);
    if (!clockDir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(clockDir_, ec);
    }
    throw;
  }
}

std::vector<Side*> DoorProcess::Sides() const {
  return {caller_.get(), console_.get(), stdout_.get(), stderr_.get()};
}

// The order matters: the line and console are set up first, as they decide whether stdin and
// stdout are taken; all strings are built before fork; the pump starts after the exec is known to
// have worked.
void DoorProcess::Start(const Program& program) {
  // Both would claim the child's descriptors 0 and 1.
  if (program.line == LineKind::Stdio && program.console == ConsoleKind::Stdio) {
    throw std::invalid_argument("the caller and the console cannot both be on stdio");
  }
  if (program.lineFd < 3) throw std::invalid_argument("lineFd must be 3 or more");

  // Descriptors the child gets: its stdin, stdout, stderr and line.
  int childIn = -1, childOut = -1, childErr = -1, childLine = -1;
  bool controllingTty = false;
  // The harness's copies of the program's ends. They must be closed after fork, or a pipe would
  // never reach end of file and a pty master would never see its slave go.
  std::vector<int> closeAfterFork;
  int connectListener = -1;  // LineKind::Connect: accepted once the program runs
  std::map<std::string, std::string> env;

  // The environment starts empty, and only these variables are taken over from the runner, so its
  // other settings cannot change a test's result.
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS",
                           "LD_LIBRARY_PATH"}) {
    if (const char* v = std::getenv(name)) env[name] = v;
  }
  if (!env.count("PATH")) env["PATH"] = "/usr/local/bin:/usr/bin:/bin";
  std::string cwd = program.cwd.empty() ? std::filesystem::current_path().string() : program.cwd;
  env["HOME"] = cwd;
  env["LANG"] = "C.UTF-8";
  env["TZ"] = "UTC";
  if (!program.term.empty()) env["TERM"] = program.term;
  if (!program.speaker.empty()) env["DORVIK_SPEAKER"] = program.speaker;
  if (program.clockFile) {
    clockDir_ = MakeTempDir();
    clock_ = std::make_unique<TestClock>(clockDir_ + "/clock");
    env["DORVIK_CLOCK_FILE"] = clock_->Path();
  }
  // For example comNumber 2 gives DORVIK_COM2.
  const std::string comVar = "DORVIK_COM" + std::to_string(program.comNumber);

  auto devNull = [&] {
    int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) throw SysError("/dev/null");
    closeAfterFork.push_back(fd);
    return fd;
  };

  // A pty whose slave is the program's stdin and stdout, its controlling terminal.
  auto ptyOnStdio = [&](Side& side) {
    Pty p = OpenPty(program.columns, program.rows, program.rawPtys);
    side.fd_ = p.master;
    side.devicePath_ = p.path;
    childIn = childOut = p.slave;
    controllingTty = true;
    closeAfterFork.push_back(p.slave);
  };
  // A pty the program opens by the path in `var`.
  auto ptyByPath = [&](Side& side, const std::string& var) {
    Pty p = OpenPty(program.columns, program.rows, program.rawPtys);
    side.fd_ = p.master;
    side.holdFd_ = p.slave;  // keeps the master from seeing a hang-up before the program opens it
    side.devicePath_ = p.path;
    env[var] = p.path;
  };
  // A socket pair or TCP connection, the program's end at program.lineFd.
  auto socketLine = [&](int ours, int theirs, const char* scheme) {
    caller_->fd_ = ours;
    caller_->isSocket_ = true;
    // Only the harness's end is made non-blocking, for Drain and for the deadline in Write.
    SetNonBlocking(ours);
    childLine = theirs;
    closeAfterFork.push_back(theirs);
    // For example lineFd 5 gives "fd:5" for a socket and "telnet:5" for telnet.
    env[comVar] = scheme + std::to_string(program.lineFd);
  };

  switch (program.line) {
    case LineKind::None: caller_->closed_ = true; break;
    case LineKind::Stdio: ptyOnStdio(*caller_); break;
    case LineKind::Socket: {
      int sv[2];
      if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        throw SysError("socketpair");
      // Small buffers make the program feel sooner that the caller has stopped reading. Zero or
      // less leaves the kernel's sizes.
      if (program.lineBuffer > 0) {
        ::setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &program.lineBuffer, sizeof program.lineBuffer);
        ::setsockopt(sv[0], SOL_SOCKET, SO_RCVBUF, &program.lineBuffer, sizeof program.lineBuffer);
      }
      socketLine(sv[0], sv[1], "fd:");
      break;
    }
    case LineKind::Telnet: {
      auto [client, server] = TcpPair();
      caller_->telnet_ = true;
      caller_->crNul_ = program.telnetCrNul;
      socketLine(client, server, "telnet:");
      break;
    }
    case LineKind::SerialPty: ptyByPath(*caller_, comVar); break;
    case LineKind::Connect: {
      // The child inherits no line here; it finds the port in its environment and connects by
      // itself. Listening starts before fork, so an early attempt is queued and not refused.
      connectListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t len = sizeof addr;
      if (connectListener < 0 ||
          ::bind(connectListener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
          ::listen(connectListener, 1) != 0 ||
          ::getsockname(connectListener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw SysError("loopback listener");
      env[comVar] = "connect:127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
      caller_->isSocket_ = true;
      break;
    }
  }

  switch (program.console) {
    case ConsoleKind::None: console_->closed_ = true; break;
    case ConsoleKind::Device: ptyByPath(*console_, "DORVIK_CONSOLE"); break;
    case ConsoleKind::Stdio: ptyOnStdio(*console_); break;
  }
  for (Side* s : {caller_.get(), console_.get()}) s->answerQueries_ = program.answerQueries;

  auto pipeFor = [&](Side& side) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw SysError("pipe");
    side.fd_ = fds[0];
    SetNonBlocking(fds[0]);
    closeAfterFork.push_back(fds[1]);
    return fds[1];
  };
  // childIn is still -1 when neither the caller nor the console took stdio, so this has to follow
  // both switches. The program then reads end of file from stdin, and its stdout is captured
  // through a pipe.
  if (childIn < 0) {
    childIn = devNull();
    childOut = pipeFor(*stdout_);
  } else {
    stdout_->closed_ = true;
  }
  // stderrOnTerminal has an effect only when stdio is a pty; otherwise stderr gets its own pipe.
  if (program.stderrOnTerminal && controllingTty) {
    childErr = childOut;
    stderr_->closed_ = true;
  } else {
    childErr = pipeFor(*stderr_);
  }

  // Later steps win: program.env overrides the values above, unsetEnv removes from both, and
  // COLUMNS and LINES go last, even if program.env set them.
  for (const auto& [k, v] : program.env) env[k] = v;
  for (const auto& k : program.unsetEnv) env.erase(k);
  env.erase("COLUMNS");  // ncurses would believe them over the pty size
  env.erase("LINES");

  // Everything the child needs, built before fork: after it only
  // async-signal-safe calls are allowed.
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  // envp and argv point into envStrings and argStrings, so those vectors must not change from here
  // to execve.
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings = {program.binary};
  argStrings.insert(argStrings.end(), program.args.begin(), program.args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int lineFd = program.lineFd;

  // Both ends are non-blocking: the pump empties the pipe until read fails, and Wake must not
  // stall when the pipe is full.
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) throw SysError("pipe");
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  // Tells the parent how the exec went. A successful exec closes the write end and the parent
  // reads 0 bytes; a failure sends the step number and errno.
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) throw SysError("pipe");

  pid_t pid = ::fork();
  if (pid < 0) {
    ::close(errPipe[0]);
    ::close(errPipe[1]);
    throw SysError("fork");
  }
  if (pid == 0) {
    // The child. A failure is reported through errPipe as errno.
    auto fail = [&](int step) {
      // The child leaves through _exit, which skips the exit handlers and the stdio flush of the
      // test runner it was copied from.
      int report[2] = {step, errno};
      ssize_t ignored = ::write(errPipe[1], report, sizeof report);
      (void)ignored;
      ::_exit(127);
    };
    // Ignored signals and the signal mask survive execve, so both are reset here. The calls for
    // SIGKILL and SIGSTOP fail, and that is ignored.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
      ::sigaction(sig, &dfl, nullptr);  // SIGPIPE ignored by a runner, too
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // As leader of a new session the child can take a controlling terminal below. Its process
    // group id also equals its pid, which the destructor uses to kill the whole group.
    if (::setsid() < 0) fail(1);
    // Out of the way first, so that no target number clobbers a source.
    int in = ::fcntl(childIn, F_DUPFD_CLOEXEC, 100);
    // If childErr were 1, for example, dup2(out, 1) would overwrite it before it had been copied
    // to 2.
    int out = ::fcntl(childOut, F_DUPFD_CLOEXEC, 100);
    int err = ::fcntl(childErr, F_DUPFD_CLOEXEC, 100);
    int line = childLine >= 0 ? ::fcntl(childLine, F_DUPFD_CLOEXEC, 100) : -1;
    if (in < 0 || out < 0 || err < 0 || (childLine >= 0 && line < 0)) fail(2);
    // dup2 leaves close-on-exec off on the target, so 0, 1, 2 and lineFd stay open in the program
    // while the copies from 100 up close.
    if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) fail(3);
    if (line >= 0 && ::dup2(line, lineFd) < 0) fail(4);
    if (controllingTty && ::ioctl(0, TIOCSCTTY, 0) < 0) fail(5);
    // Nothing else leaks into the program (errPipe closes at exec).
    if (line >= 0) {
      ::close_range(3, static_cast<unsigned>(lineFd - 1), CLOSE_RANGE_CLOEXEC);
      ::close_range(static_cast<unsigned>(lineFd + 1), ~0U, CLOSE_RANGE_CLOEXEC);
    } else {
      ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    }
    // The ranges above were only marked close-on-exec, so errPipe still works and a failing chdir
    // or execve can be reported.
    if (::chdir(cwd.c_str()) != 0) fail(6);
    ::execve(argv[0], argv.data(), envp.data());
    // Reached only if execve returned, which it does only on failure.
    fail(7);
  }

  // The parent's write end has to be closed before the read below, or after a good exec that read
  // would wait forever.
  pid_ = pid;
  ::close(errPipe[1]);
  for (int fd : closeAfterFork) ::close(fd);
  int report[2] = {0, 0};
  ssize_t n;
  do {
    n = ::read(errPipe[0], report, sizeof report);
  } while (n < 0 && errno == EINTR);
  ::close(errPipe[0]);
  if (n > 0) {
    ::waitpid(pid_, nullptr, 0);
    // The child has been reaped, so its pid must not be used again.
    pid_ = -1;
    // Indexed by the number given to fail, so 7 is "exec". The mask with 7 keeps the index within
    // the eight entries.
    static const char* steps[] = {"",          "setsid",    "dup",   "dup2",
                                  "dup2 line", "TIOCSCTTY", "chdir", "exec"};
    // SysError words its message from errno, so the child's value is put there. A missing binary
    // then reads as "No such file or directory".
    errno = report[1];
    throw SysError(std::string("starting ") + program.binary + " (" + steps[report[0] & 7] + ")");
  }
  if (connectListener >= 0) {
    // The program connects during its start-up; one that never does leaves
    // the caller's side closed.
    pollfd p{connectListener, POLLIN, 0};
    // One connection is taken and the listener is closed after it, so a later attempt is refused.
    if (::poll(&p, 1, static_cast<int>(kTimeout * 1000)) > 0) {
      int fd = ::accept4(connectListener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        SetNonBlocking(fd);
        caller_->fd_ = fd;
      }
    }
    ::close(connectListener);
    if (caller_->fd_ < 0) caller_->closed_ = true;
  }
  pidFd_ = static_cast<int>(
      ::syscall(SYS_pidfd_open, pid_, 0));  // -1 on an old kernel: the pump then polls
  // Started last, because the pump reads fields such as fd_, telnet_ and pidFd_ without a lock and
  // relies on their being set before it runs.
  pump_ = std::thread([this] { Pump(); });
}

DoorProcess::~DoorProcess() {
  if (pid_ > 0) {
    bool running;
    {
      std::lock_guard lock(mu_);
      running = exitCode_ == kStillRunning;
    }
    // The negative pid reaches processes the program started in its group as well.
    if (running) ::kill(-pid_, SIGKILL);  // its own process group (setsid)
  }
  {
    std::lock_guard lock(mu_);
    // The pump leaves on stopping_ only once the child has been reaped, so the kill above has to
    // come before the join. The descriptors are closed after the join, as the pump uses them until
    // then.
    stopping_ = true;
  }
  Wake();
  if (pump_.joinable()) pump_.join();
  for (Side* s : Sides()) {
    CloseFd(s->fd_);
    CloseFd(s->holdFd_);
  }
  CloseFd(pidFd_);
  CloseFd(wakeRead_);
  CloseFd(wakeWrite_);
  if (!clockDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(clockDir_, ec);
  }
}

TestClock& DoorProcess::Clock() {
  if (!clock_)
    throw std::logic_error("this program runs without a test clock (Program::clockFile)");
  return *clock_;
}

// The byte's value has no meaning; it only ends the pump's poll. If the pipe is full the write
// fails, but then a wake is already pending.
void DoorProcess::Wake() {
  char b = 1;
  ssize_t ignored = ::write(wakeWrite_, &b, 1);
  (void)ignored;
}

// seq_ changes under mu_, so a waiter either sees the new number before it sleeps or is notified.
void DoorProcess::Changed() {
  {
    std::lock_guard lock(mu_);
    ++seq_;
  }
  cv_.notify_all();
}

// Runs on the pump thread and must be called without mu_. writeMu_ comes first, so a Write or
// ResizeWindow in progress finishes before the descriptor number is given up. The locks are taken
// one after the other, not nested. cv_ is not notified here; the pump does that later in its loop.
void DoorProcess::CloseSide(Side& side) {
  {
    std::lock_guard lock(side.writeMu_);
    if (side.fd_ >= 0) {
      if (side.isSocket_) ::shutdown(side.fd_, SHUT_RDWR);
      CloseFd(side.fd_);
    }
  }
  std::lock_guard lock(mu_);
  side.closed_ = true;
  ++seq_;
}

// Reads what is there without blocking; closes the side at its end.
void DoorProcess::Drain(Side& side, bool always) {
  char buf[8192];
  for (;;) {
    if (!always) {
      std::lock_guard lock(mu_);
      // Checked before each read, so StopReading takes effect between two buffers. always skips
      // the check for the final read after the program's exit.
      if (side.readingStopped_) return;
    }
    // Needs no lock on fd_, because while the pump runs only the pump closes it.
    ssize_t n = ::read(side.fd_, buf, sizeof buf);
    if (n > 0) {
      side.Received(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    // 0 = EOF; EIO = the pty's other end closed; ECONNRESET and the rest: gone.
    CloseSide(side);
    return;
  }
}

void DoorProcess::Pump() {
  // Parallel lists: owners[i] is the side to drain for fds[i], or null for the wake pipe and the
  // pidfd. The wake pipe has to stay at index 0, where its events are looked up.
  std::vector<pollfd> fds;
  std::vector<Side*> owners;
  bool childDone = false;
  for (;;) {
    {
      std::lock_guard lock(mu_);
      if (stopping_ && childDone) break;
    }
    // Hang-ups asked for by the test.
    for (Side* s : Sides()) {
      // The flag is copied out so that mu_ is free again when CloseSide locks it.
      bool hangUp;
      {
        std::lock_guard lock(mu_);
        hangUp = s->hangUpRequested_ && !s->closed_;
      }
      if (hangUp) CloseSide(*s);
    }
    cv_.notify_all();

    fds.clear();
    owners.clear();
    fds.push_back(pollfd{wakeRead_, POLLIN, 0});
    owners.push_back(nullptr);
    // A pidfd stays readable after the child's end, so it is left out from then on; otherwise poll
    // would return at once on each pass.
    if (!childDone && pidFd_ >= 0) {
      fds.push_back(pollfd{pidFd_, POLLIN, 0});
      owners.push_back(nullptr);
    }
    for (Side* s : Sides()) {
      bool closed, stopped;
      {
        std::lock_guard lock(mu_);
        closed = s->closed_;
        stopped = s->readingStopped_;
      }
      if (!closed && !stopped && s->fd_ >= 0) {
        fds.push_back(pollfd{s->fd_, POLLIN, 0});
        owners.push_back(s);
      }
    }
    // Without a pidfd the end of the child is looked for every 20 ms.
    int timeout = (!childDone && pidFd_ < 0) ? 20 : -1;
    int r = ::poll(fds.data(), fds.size(), timeout);
    if (r < 0 && errno != EINTR) break;

    if (fds[0].revents & POLLIN) {
      // Many wakes may have queued up; emptying the pipe lets the next poll sleep again.
      char junk[64];
      while (::read(wakeRead_, junk, sizeof junk) > 0) {
      }
    }
    {
      std::lock_guard lock(mu_);
      if (stopping_ && childDone) break;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
      if (owners[i] && fds[i].revents) Drain(*owners[i]);
    }

    if (!childDone) {
      int status = 0;
      struct rusage usage {};
      // Tried on each pass, whatever ended the poll. WNOHANG returns 0 while the child runs, and
      // wait4 delivers the CPU usage along with the status.
      pid_t w = ::wait4(pid_, &status, WNOHANG, &usage);
      if (w == pid_) {
        childDone = true;
        // All it wrote is in the kernel now: read it; then the sides whose
        // far end the harness holds itself (device ptys) are finished too.
        for (Side* s : Sides()) {
          if (s->fd_ >= 0) Drain(*s, true);
        }
        std::lock_guard lock(mu_);
        for (Side* s : Sides()) s->closed_ = true;
        // An end by signal is given as 128 plus its number, as shells do: SIGKILL, 9, gives 137.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // User and system time together: 1 s + 200000 µs of user and 300000 µs of system time give
        // 1.5.
        finalCpu_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        // Set under the same lock as the exit code and the closed sides, after the last read, so
        // whoever sees exited_ also finds the final code and the output read by then.
        exited_ = true;
      }
    }
    Changed();
  }
}

// A timeout returns kStillRunning and leaves the program running.
int DoorProcess::WaitForExit(double timeout) {
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, std::chrono::duration<double>(timeout), [&] { return exited_; });
  return exited_ ? exitCode_ : kStillRunning;
}

bool DoorProcess::Exited() const {
  std::lock_guard lock(mu_);
  return exited_;
}

int DoorProcess::ExitCode() const {
  std::lock_guard lock(mu_);
  return exited_ ? exitCode_ : kStillRunning;
}

// Asks the pump to close the caller's descriptor and waits up to kTimeout for it. If that is the
// master of the program's controlling terminal, the kernel sends SIGHUP to the program.
void DoorProcess::HangUpCaller() {
  {
    std::lock_guard lock(mu_);
    if (caller_->closed_) return;
    caller_->hangUpRequested_ = true;
  }
  Wake();
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, std::chrono::duration<double>(kTimeout), [&] { return caller_->closed_; });
}

// Works like HangUpCaller, for the console side.
void DoorProcess::CloseConsole() {
  {
    std::lock_guard lock(mu_);
    if (console_->closed_) return;
    console_->hangUpRequested_ = true;
  }
  Wake();
  std::unique_lock lock(mu_);
  cv_.wait_for(lock, std::chrono::duration<double>(kTimeout), [&] { return console_->closed_; });
}

// Reaches only the program's own process, unlike the group kill in the destructor.
void DoorProcess::Signal(int sig) {
  if (!Exited()) ::kill(pid_, sig);
}

// From here on Write returns silently on an unconnected side where it would otherwise fail the
// test.
void DoorProcess::MayVanish() {
  for (Side* side : Sides()) side->mayVanish_ = true;
}

double DoorProcess::CpuSeconds() const {
  {
    std::lock_guard lock(mu_);
    if (exited_) return finalCpu_;
  }
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself hold spaces or ')', so the last ')' is
  // looked for. Skipping two characters from there lands on field 3.
  auto close = stat.rfind(')');
  if (close == std::string::npos) return finalCpu_;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  long long utime = 0, stime = 0;
  for (int k = 3; k <= 15 && fields >> f; ++k) {  // fields 14 and 15: utime, stime
    if (k == 14) utime = std::atoll(f.c_str());
    if (k == 15) stime = std::atoll(f.c_str());
  }
  // The fields count clock ticks: at 100 ticks per second, 250 ticks are 2.5 s.
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The file holds pairs such as "syscw: 42", where syscw counts write system calls. Returns -1 when
// the file cannot be read, as after the program has been reaped.
long DoorProcess::WriteCalls() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/io");
  std::string key;
  long value;
  while (in >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

// wchan names the kernel function the process sleeps in. It reads "0" when there is none, which is
// returned as an empty string.
std::string DoorProcess::KernelWait() const {
  if (Exited()) return "";
  std::ifstream in("/proc/" + std::to_string(pid_) + "/wchan");
  std::string where;
  std::getline(in, where);
  return where == "0" ? "" : where;
}

::testing::AssertionResult DoorProcess::WaitFor(const std::function<bool()>& done,
                                                std::string_view what, double timeout) {
  // The same scheme as Side::Wait, without the early failure on a closed side, so it also suits
  // conditions that come true after the program's end.
  auto deadline = SteadyClock::now() + std::chrono::duration<double>(timeout);
  for (;;) {
    uint64_t seq;
    {
      std::lock_guard lock(mu_);
      seq = seq_;
    }
    if (done()) return ::testing::AssertionSuccess();
    std::unique_lock lock(mu_);
    if (!cv_.wait_until(lock, deadline, [&] { return seq_ != seq; })) {
      lock.unlock();
      if (done()) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << what << ": not so after " << timeout << " s\n"
                                           << Describe();
    }
  }
}

// Takes mu_ several times through ExitCode, Raw and Closed, so the caller must not hold it.
std::string DoorProcess::Describe() const {
  std::ostringstream os;
  os << program_.binary;
  for (const auto& a : program_.args) os << " " << a;
  int code = ExitCode();
  os << "\n  "
     << (code == kStillRunning ? std::string("still running")
                               : "exited with " + std::to_string(code))
     << "\n";
  for (Side* s : Sides()) {
    std::string raw = s->Raw();
    bool hasTerminal = s == caller_.get() || s == console_.get();
    // Stdout and stderr are left out when silent. The caller and console are shown even without
    // output, unless the program runs without them.
    if (raw.empty() && !hasTerminal) continue;
    if (s == caller_.get() && program_.line == LineKind::None) continue;
    if (s == console_.get() && program_.console == ConsoleKind::None) continue;
    os << "--- " << s->Name() << (s->Closed() ? " (closed)" : "") << ", " << raw.size()
       << " bytes\n";
    if (hasTerminal) {
      os << s->Snapshot();
    } else {
      // Only the tail is kept, where the trouble usually shows: of 2500 bytes the first 500 are
      // dropped.
      os << Escaped(raw.size() > 2000 ? raw.substr(raw.size() - 2000) : raw) << "\n";
    }
  }
  return os.str();
}

}  // namespace harness
