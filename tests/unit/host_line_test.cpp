// The caller's line over real descriptors: a socketpair for fd:N and
// telnet:N, a pseudo-terminal for a serial device and for a terminal on
// stdio.
#include "host/line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "host/console.h"

namespace {

// With no timeout this looks without waiting. A closed peer also counts as readable, so true means
// that read() will not block, not that there is data.
bool Readable(int fd, int timeoutMs = 0) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0;
}

// Waits up to firstTimeoutMs for the first bytes, then goes on until the descriptor has been quiet
// for 50 ms, so output that leaves in several writes is returned as one string.
std::string ReadAvailable(int fd, int firstTimeoutMs = 1000) {
  std::string out;
  char buffer[65536];
  int timeout = firstTimeoutMs;
  while (Readable(fd, timeout)) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    // A descriptor at end of file stays readable, so without this break the loop would spin.
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
    timeout = 50;
  }
  return out;
}

// Expects one write() to take everything, so it suits short strings. A failed ASSERT returns from
// this helper only; the calling test carries on.
void WriteAll(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A line on one end of a socketpair, opened through DORVIK_COM<n>.
class SocketLineTest : public ::testing::Test {
 protected:
  // The line gets fds_[0] by number, as in "fd:5", and the test plays the caller on fds_[1].
  // EXPECT is used because ASSERT cannot return from a function that yields a value.
  std::unique_ptr<host::Line> Open(const char* kind) {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0);
    std::string value = std::string(kind) + std::to_string(fds_[0]);
    setenv("DORVIK_COM2", value.c_str(), 1);
    std::string error;
    auto line = host::OpenLine(2, 38400, &error);
    EXPECT_TRUE(line) << error;
    return line;
  }
  void TearDown() override {
    unsetenv("DORVIK_COM2");
    for (int fd : fds_)
      if (fd >= 0) close(fd);
  }
  int Peer() const { return fds_[1]; }
  void ClosePeer() {
    close(fds_[1]);
    // Marks the end as closed so that TearDown does not close the number again, which by then
    // might belong to another descriptor.
    fds_[1] = -1;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(SocketLineTest, OutputAskedToGoSoonLeavesBeforeTheProcessBlocks) {
  auto line = Open("fd:");
  for (char c : std::string("Select: ")) line->SendChar(static_cast<uint8_t>(c));
  line->FlushSoon();
  // Queued after the FlushSoon request, yet expected in the same read as the prompt: the request
  // covers what is in the queue when the process blocks, not just what was there when it was made.
  line->SendChar('>');
  EXPECT_FALSE(Readable(Peer())) << "a string ending is not a write of its own";
  host::WaitForInput(line.get(), nullptr, 0.01);  // the door is about to wait
  ASSERT_TRUE(Readable(Peer()));
  char buffer[64];
  ssize_t n = read(Peer(), buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, static_cast<size_t>(n > 0 ? n : 0)), "Select: >");
}

TEST_F(SocketLineTest, AQueuedPromptLeavesBeforeASleep) {
  auto line = Open("fd:");
  line->SendChar('?');
  line->FlushSoon();
  // The clock is not handed the line, so the request left by FlushSoon has to be reachable from
  // outside the line object.
  host::MakeRealClock()->Sleep(0.001);
  EXPECT_TRUE(Readable(Peer()));
}

TEST_F(SocketLineTest, OutputWaitsForFlushAndLeavesWhole) {
  auto line = Open("fd:");
  std::string text = "Welcome to the booth!\r\n";
  for (char c : text) line->SendChar(static_cast<uint8_t>(c));
  EXPECT_FALSE(Readable(Peer())) << "queued bytes must not leave one by one";
  line->Flush();
  EXPECT_EQ(ReadAvailable(Peer()), text);
}

TEST_F(SocketLineTest, AFullQueueLeavesOnItsOwnAndNothingIsLost) {
  auto line = Open("fd:");
  std::string sent;
  for (int i = 0; i < 10000; ++i) {
    // Multiplying by 7 runs through all 256 byte values before repeating, 0x00 and 0xFF among
    // them, so a lost, doubled or altered byte shows in the comparison.
    uint8_t ch = static_cast<uint8_t>(i * 7);
    sent.push_back(static_cast<char>(ch));
    line->SendChar(ch);
  }
  EXPECT_TRUE(Readable(Peer())) << "a full queue is written without waiting for Flush";
  // Sends the tail that did not fill the queue again.
  line->Flush();
  EXPECT_EQ(ReadAvailable(Peer()), sent);
}

// A peer that reads nothing: the write waits in poll(), asking the watch
// how long each time, and the watch decides when the caller is gone.
TEST_F(SocketLineTest, AStalledPeerIsLeftToTheWatchAndTheDescriptorStaysBlocking) {
  auto line = Open("fd:");
  int small = 4096;
  // A small send buffer makes the 65536 bytes below overrun what the kernel will hold for a peer
  // that is not reading.
  ASSERT_EQ(setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  std::vector<bool> asked;
  // The argument says whether bytes went out since the last time; the result is how many seconds
  // to wait, and a negative one gives the caller up. The first two calls return 0.001, the third
  // -1.
  line->SetOutputWatch([&](bool progressed) {
    asked.push_back(progressed);
    return asked.size() < 3 ? 0.001 : -1.0;  // the third time: hung up
  });
  for (int i = 0; i < 65536; ++i) line->SendChar('x');
  line->Flush();
  // The first call reports progress because the kernel took some bytes before it was full; the
  // next two report none. There is no fourth entry, so the output left after the hang-up must be
  // dropped without asking again.
  EXPECT_EQ(asked, (std::vector<bool>{true, false, false}));
  EXPECT_FALSE(line->Carrier());
  // O_NONBLOCK belongs to the open socket, not to one descriptor number, so setting it would
  // change the mode for each process sharing the socket.
  EXPECT_EQ(fcntl(fds_[0], F_GETFL) & O_NONBLOCK, 0) << "the BBS's descriptor keeps its mode";
  const std::string got = ReadAvailable(Peer());
  EXPECT_GT(got.size(), 0u);
  EXPECT_LT(got.size(), 65536u);
  EXPECT_EQ(got, std::string(got.size(), 'x'));
}

TEST_F(SocketLineTest, AWatchSeesProgressWhenThePeerReadsAndNothingIsLost) {
  auto line = Open("fd:");
  int small = 4096;
  ASSERT_EQ(setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small), 0);
  std::string got;
  int calls = 0, withProgress = 0;
  // Runs inside SendChar and Flush, on the same thread, and plays the reading peer. Nothing else
  // empties the socket at that point, so without these reads the output could not finish.
  line->SetOutputWatch([&](bool progressed) {
    ++calls;
    withProgress += progressed ? 1 : 0;
    char buffer[4096];  // the caller reads a little
    // Checked first because a read() on an empty socket would block the thread that has to fill
    // it.
    ssize_t n = Readable(Peer()) ? read(Peer(), buffer, sizeof buffer) : 0;
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
    return 0.001;
  });
  std::string sent;
  for (int i = 0; i < 200000; ++i) {
    sent.push_back(static_cast<char>('a' + i % 26));
    line->SendChar(static_cast<uint8_t>(sent.back()));
  }
  line->Flush();
  got += ReadAvailable(Peer());
  EXPECT_EQ(got, sent);
  EXPECT_GT(calls, 1);
  // Each wait follows a read of up to 4096 bytes that made room, so no call should report a
  // standstill.
  EXPECT_EQ(withProgress, calls);
  EXPECT_TRUE(line->Carrier());
}

TEST_F(SocketLineTest, InputArrivesAsSentWhateverItSpells) {
  auto line = Open("fd:");
  EXPECT_FALSE(line->DataReady());
  // The length is given because of the NUL: the six bytes are 1B 4F 50 FF 00 78. On an fd: line
  // the escape sequence is not decoded and 0xFF is not a telnet command.
  WriteAll(Peer(), std::string("\x1BOP\xFF\0x", 6));
  ASSERT_TRUE(Readable(line->PollFd(), 1000));
  std::string got;
  while (line->DataReady()) got.push_back(static_cast<char>(line->ReadChar()));
  EXPECT_EQ(got, std::string("\x1BOP\xFF\0x", 6));
  EXPECT_TRUE(line->Carrier());
}

TEST_F(SocketLineTest, PeerClosingDropsCarrierAfterWhatItSentIsRead) {
  auto line = Open("fd:");
  WriteAll(Peer(), "ab");
  // Closed before the line has read anything; the socket still delivers the two bytes ahead of the
  // end of file.
  ClosePeer();
  EXPECT_TRUE(line->DataReady());
  EXPECT_EQ(line->ReadChar(), 'a');
  EXPECT_EQ(line->ReadChar(), 'b');
  EXPECT_EQ(line->ReadChar(), -1) << "a dead line never blocks";
  EXPECT_FALSE(line->Carrier());
  // poll() ignores a negative descriptor, so a wait built on this value is not woken by the dead
  // socket.
  EXPECT_EQ(line->PollFd(), -1) << "nothing left to wait on";
}

TEST_F(SocketLineTest, CarrierCheckSeesTheHangUpWithoutReading) {
  auto line = Open("fd:");
  EXPECT_TRUE(line->Carrier());
  ClosePeer();
  // Nothing has been read since the close, so Carrier() has to look at the socket itself rather
  // than rely on an earlier failed read.
  EXPECT_FALSE(line->Carrier());
}

TEST_F(SocketLineTest, WritingToAClosedLineDoesNotKillTheProcess) {
  auto line = Open("fd:");
  ClosePeer();
  // Repeated so that writes to a line already known to be dead are covered as well as the first
  // failing one.
  for (int i = 0; i < 3; ++i) {
    line->SendChar('x');
    line->Flush();  // EPIPE, not SIGPIPE
  }
  EXPECT_FALSE(line->Carrier());
}

TEST_F(SocketLineTest, LoweringDtrClosesTheConnectionEvenIfTheBbsHoldsIt) {
  auto line = Open("fd:");
  // While this copy is open, closing the line's descriptor would not end the connection. The
  // caller sees end of file only if the socket itself is shut down.
  int bbsCopy = dup(fds_[0]);  // the BBS's own reference to the socket
  line->SendChar('!');
  line->SetDtr(false);
  EXPECT_EQ(ReadAvailable(Peer()), "!") << "what was queued still goes out";
  char byte;
  EXPECT_EQ(read(Peer(), &byte, 1), 0) << "the caller sees the connection close";
  EXPECT_FALSE(line->Carrier());
  // Raising DTR again does not bring a closed connection back.
  line->SetDtr(true);
  EXPECT_FALSE(line->Carrier());
  close(bbsCopy);
}

TEST_F(SocketLineTest, TelnetAnswersNegotiationsAndEscapesFF) {
  auto line = Open("telnet:");
  // Twelve bytes become six: DO ECHO vanishes, CR NUL and CR LF each become CR, and the doubled
  // 0xFF becomes one. The literal is split so that \x01 does not absorb the 'a'.
  WriteAll(Peer(), std::string("\xFF\xFD\x01"
                               "a\r\0"
                               "b\xFF\xFF"
                               "c\r\n",
                               12));
  ASSERT_TRUE(Readable(line->PollFd(), 1000));
  std::string got;
  for (int tries = 0; tries < 5 && got.size() < 6; ++tries)
    while (line->DataReady()) got.push_back(static_cast<char>(line->ReadChar()));
  EXPECT_EQ(got,
            "a\rb\xFF"
            "c\r");
  // The door's offer leaves with its first write; DO ECHO agrees with it
  // and needs no answer.
  EXPECT_EQ(ReadAvailable(Peer()), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03");
  // A single 0xFF would start a telnet command at the far end, so the data byte goes out doubled
  // and the two characters become three bytes.
  line->SendChar(0xFF);
  line->SendChar('z');
  line->Flush();
  EXPECT_EQ(ReadAvailable(Peer()), "\xFF\xFFz");
}

TEST_F(SocketLineTest, TelnetNegotiationAloneIsNoKey) {
  auto line = Open("telnet:");
  WriteAll(Peer(), "\xFF\xFB\x1F");  // WILL NAWS
  ASSERT_TRUE(Readable(line->PollFd(), 1000));
  // The descriptor was readable, but the bytes held no key. DataReady() has to take the
  // negotiation in and still say no, or the door would go on to read a character that is not
  // there.
  EXPECT_FALSE(line->DataReady());
  // The opening offer comes first, then DONT NAWS as the refusal. The test does not call Flush, so
  // the answer has to leave by itself.
  EXPECT_EQ(ReadAvailable(Peer()), "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFE\x1F");
}

// User and system time of the whole process, all threads together. Compared before and after a
// wait, it tells sleeping from polling in a loop.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

TEST_F(SocketLineTest, WaitingSleepsInTheKernelUntilInputOrTimeout) {
  auto line = Open("fd:");
  auto console = host::OpenConsole(host::ConsoleKind::Headless);
  auto start = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  host::WaitForInput(line.get(), console.get(), 0.3);
  // Slightly under the 0.3 seconds asked for, to allow for timer rounding.
  EXPECT_GE(Seconds(start), 0.29);
  EXPECT_LT(CpuSeconds() - cpu, 0.02) << "idle waiting must not spin";

  // The key arrives about 50 ms into a five-second wait, so returning within a second shows that
  // input ended it and not the timeout.
  std::thread caller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    WriteAll(Peer(), "k");
  });
  start = std::chrono::steady_clock::now();
  host::WaitForInput(line.get(), console.get(), 5);
  caller.join();
  EXPECT_LT(Seconds(start), 1.0) << "a key ends the wait at once";
  EXPECT_TRUE(line->DataReady());
  start = std::chrono::steady_clock::now();
  // DataReady() may already have moved the byte from the socket into the line, so the wait has to
  // ask the line and not just poll the descriptor.
  host::WaitForInput(line.get(), console.get(), 5);
  EXPECT_LT(Seconds(start), 0.1) << "a byte already waiting is input";
  EXPECT_EQ(line->ReadChar(), 'k');

  // The line was emptied just above, so only the console's key ring can end this wait. A push to
  // the ring makes no descriptor readable and has to be noticed before sleeping.
  console->Keys().Push(host::MakeKey('s', 0x1F));
  start = std::chrono::steady_clock::now();
  host::WaitForInput(line.get(), console.get(), 5);
  EXPECT_LT(Seconds(start), 0.1) << "a key in the ring is input";
}

TEST_F(SocketLineTest, AHungUpLineDoesNotWakeTheWaitOverAndOver) {
  auto line = Open("fd:");
  ClosePeer();
  EXPECT_FALSE(line->Carrier());
  auto start = std::chrono::steady_clock::now();
  double cpu = CpuSeconds();
  // A closed socket polls as ready at once. The full 0.2 seconds must pass with hardly any
  // processor time, so the wait has to leave the dead descriptor out.
  host::WaitForInput(line.get(), nullptr, 0.2);
  EXPECT_GE(Seconds(start), 0.19);
  EXPECT_LT(CpuSeconds() - cpu, 0.02);
}

TEST(OpenLine, RefusesWhatItCannotOpen) {
  // Each value goes with a piece of text its error must contain, so a refusal for the wrong reason
  // fails too. "fd:987" is a well-formed number that is simply not open, and /dev/null opens but
  // is no terminal.
  struct Case {
    const char* value;
    const char* errorMentions;
  } cases[] = {
      {"fd:abc", "descriptor"},
      {"fd:", "descriptor"},
      {"telnet:-1", "descriptor"},
      {"fd:987", "not open"},
      {"modem", "stdio"},
      {"/nonexistent/ttyS9", "/nonexistent/ttyS9"},
      {"/dev/null", "not a serial device"},
  };
  for (const auto& c : cases) {
    setenv("DORVIK_COM4", c.value, 1);
    std::string error;
    EXPECT_EQ(host::OpenLine(4, 2400, &error), nullptr) << c.value;
    EXPECT_NE(error.find(c.errorMentions), std::string::npos) << c.value << ": " << error;
  }
  unsetenv("DORVIK_COM4");
}

// A pseudo-terminal standing in for a serial device.
class PtyTest : public ::testing::Test {
 protected:
  // The test keeps the master as the caller's side; the line opens the slave by path or inherits
  // it as stdio.
  void SetUp() override {
    char name[256];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    path_ = name;
  }
  void TearDown() override {
    unsetenv("DORVIK_COM1");
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  int master_ = -1, slave_ = -1;
  std::string path_;
};

TEST_F(PtyTest, SerialDeviceIsRawAndHasCarrierUntilItHangsUp) {
  setenv("DORVIK_COM1", path_.c_str(), 1);
  std::string error;
  auto line = host::OpenLine(1, 19200, &error);
  ASSERT_TRUE(line) << error;
  close(slave_);  // only the line holds the device now
  slave_ = -1;

  // A terminal in its usual mode would turn CR into LF, take 0x03 as an interrupt and 0x7F as an
  // erase, and hold the rest back until a line ended.
  WriteAll(master_, "\r\n\x03\x7F\x1B[A");
  ASSERT_TRUE(Readable(line->PollFd(), 1000));
  std::string got;
  while (line->DataReady()) got.push_back(static_cast<char>(line->ReadChar()));
  EXPECT_EQ(got, "\r\n\x03\x7F\x1B[A") << "no echo, no signals, no CR/LF translation";
  EXPECT_EQ(ReadAvailable(master_, 50), "") << "nothing echoed";

  // With output processing left on, the LF would reach the master as CR LF.
  for (char c : std::string("a\nb\xFF")) line->SendChar(static_cast<uint8_t>(c));
  line->Flush();
  EXPECT_EQ(ReadAvailable(master_), "a\nb\xFF");

  EXPECT_TRUE(line->Carrier()) << "a device without modem lines has carrier";
  line->SetDtr(false);  // nothing to lower on a pty: no harm
  line->SetDtr(true);
  line->SetSpeed(57600);
  EXPECT_TRUE(line->Carrier());

  // Closing the master hangs up the slave, the pty's form of a lost connection. Release() below
  // then has to cope with a device that is already gone.
  close(master_);
  master_ = -1;
  EXPECT_FALSE(line->Carrier());
  EXPECT_EQ(line->ReadChar(), -1);
  line->Release();
}

// Runs `body` in a child with the pty slave as stdin and stdout; returns its
// wait status.
template <typename Body>
int InChildOnPty(int slave, Body body) {
  pid_t pid = fork();
  if (pid == 0) {
    // Done in the child only, so the test runner's own terminal keeps its modes. stderr is left
    // where it was.
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    // The body's result becomes the exit code, 0 for success and another number for the step that
    // failed. _exit skips the exit handlers and buffered output the child inherited from the test
    // program.
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Both flags must be on to count as a terminal in its usual mode. If tcgetattr fails the zeroed
// modes make this false.
bool Canonical(int fd) {
  termios modes{};
  tcgetattr(fd, &modes);
  return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO);
}

TEST_F(PtyTest, StdioTerminalIsRawForTheCallAndRestoredAtRelease) {
  // If the pty did not start out this way, finding it so at the end would prove nothing about
  // restoring.
  ASSERT_TRUE(Canonical(slave_));
  int status = InChildOnPty(slave_, [] {
    // With the variable unset, OpenLine takes stdin and stdout as the line.
    unsetenv("DORVIK_COM1");
    std::string error;
    auto line = host::OpenLine(1, 2400, &error);
    if (!line) return 10;
    if (Canonical(STDIN_FILENO)) return 11;
    line->Release();
    return Canonical(STDIN_FILENO) ? 0 : 12;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Modes belong to the terminal, not to a process, so the parent can see through slave_ what the
  // child left behind.
  EXPECT_TRUE(Canonical(slave_));
}

TEST_F(PtyTest, StdioTerminalIsRestoredWhenASignalKillsTheDoor) {
  int status = InChildOnPty(slave_, [] {
    std::string error;
    auto line = host::OpenLine(1, 2400, &error);
    if (!line || Canonical(STDIN_FILENO)) return 10;
    // Neither Release() nor a destructor gets to run here, so the modes have to be restored while
    // the signal is handled. It must then still end the process, or the child would return 11.
    raise(SIGTERM);
    return 11;
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(Canonical(slave_));
}

TEST_F(PtyTest, KeysTypedAfterReleaseRaiseNoSignalAtTheDoor) {
  // Forks by itself instead of using InChildOnPty because the child needs a session of its own
  // before it can adopt the pty.
  pid_t pid = fork();
  if (pid == 0) {
    // The caller's terminal as the controlling one, as under a BBS's pty.
    setsid();
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    if (ioctl(STDIN_FILENO, TIOCSCTTY, 0) != 0) _exit(9);
    std::string error;
    auto line = host::OpenLine(1, 2400, &error);
    if (!line) _exit(10);
    line->Release();
    // Tells the parent that Release() is done. Keys sent earlier could arrive while the terminal
    // was still raw.
    if (write(STDOUT_FILENO, "R", 1) != 1) _exit(11);
    char got[8] = {};
    ssize_t n = read(STDIN_FILENO, got, sizeof got);
    // The terminal consumes the two signal keys, leaving "x\n", which is two bytes. Getting here
    // at all means neither signal killed the child.
    _exit(n == 2 && got[0] == 'x' ? 0 : 12);
  }
  // Ctrl-\ and Ctrl-C once the terminal is cooked again, then a line.
  std::string seen;
  while (seen.find('R') == std::string::npos && Readable(master_, 60000))
    seen += ReadAvailable(master_, 0);
  WriteAll(master_, "\x1c\x03x\n");
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(PtyTest, SighupIsAHangUpNotADeath) {
  int status = InChildOnPty(slave_, [] {
    std::string error;
    auto line = host::OpenLine(1, 2400, &error);
    if (!line || !line->Carrier()) return 10;
    // By default SIGHUP would kill the child. The pty is still open, so the lost carrier and the
    // -1 from ReadChar() have to come from the signal alone.
    raise(SIGHUP);
    if (line->Carrier()) return 11;
    return line->ReadChar() == -1 ? 0 : 12;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(PtyTest, LoweringDtrOnStdioLetsNothingMoreReachTheCaller) {
  int status = InChildOnPty(slave_, [] {
    std::string error;
    auto line = host::OpenLine(1, 2400, &error);
    if (!line) return 10;
    line->SendChar('A');
    // 'A' is queued but not flushed, so lowering DTR has to send it before letting go of the
    // terminal. 'B' comes afterwards and must not arrive.
    line->SetDtr(false);
    if (line->Carrier()) return 11;
    line->SendChar('B');
    line->Flush();
    // stdio is no longer the caller's terminal
    return isatty(STDOUT_FILENO) ? 12 : 0;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Read from the caller's side once the child has ended, so a late 'B' would show up here too.
  EXPECT_EQ(ReadAvailable(master_, 200), "A");
  EXPECT_TRUE(Canonical(slave_)) << "modes restored before letting go";
}

}  // namespace
