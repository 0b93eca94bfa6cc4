#pragma once
// A program under test, started with the caller's line and the sysop's
// console it asks for, both read continuously into terminals and byte logs.
// See tests/harness/harness.h for a worked example.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/harness/temp_dir.h"
#include "tests/harness/test_clock.h"
#include "tests/harness/vterminal.h"

namespace harness {

// Every wait takes this unless told otherwise; waits end as soon as what
// they wait for is there, so a generous limit costs nothing when all is well.
constexpr double kTimeout = 10.0;

// What WaitForExit returns while the program still runs.
constexpr int kStillRunning = -1;

// The caller's line.
enum class LineKind {
  None,       // a local call: no caller at all
  Stdio,      // a pty on the program's stdin/stdout (the default "stdio" door mode)
  Socket,     // a socketpair end inherited as fd `lineFd`: DORVIK_COM<n>=fd:N
  Telnet,     // a loopback TCP connection inherited as fd `lineFd`:
              // DORVIK_COM<n>=telnet:N; the harness is the telnet client
  SerialPty,  // a pty standing in for a serial device: DORVIK_COM<n>=/dev/pts/X
  Connect,    // the harness listens on loopback and the program connects:
              // DORVIK_COM<n>=connect:127.0.0.1:PORT (raw bytes)
};

// The sysop's console.
enum class ConsoleKind {
  None,    // headless
  Device,  // a pty named by DORVIK_CONSOLE=/dev/pts/Y
  Stdio,   // the program's own stdin/stdout terminal (a local call; the setup)
};

// Telnet bytes, for Side::SendTelnet and TelnetReceived.
namespace telnet {
constexpr uint8_t kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254,
                  kIac = 255;
constexpr uint8_t kEcho = 1, kSuppressGoAhead = 3, kTerminalType = 24, kWindowSize = 31,
                  kBinary = 0;
}  // namespace telnet

// What to start and how. Plain fields; the factories fill the binary.
struct Program {
  std::string binary;
  std::vector<std::string> args;  // argv[1..]
  std::string cwd;                // empty: the test's current directory
  LineKind line = LineKind::Stdio;
  ConsoleKind console = ConsoleKind::None;
  int comNumber = 1;        // the n of DORVIK_COM<n>
  int lineFd = 3;           // descriptor number in the child (Socket, Telnet)
  bool telnetCrNul = true;  // Side::Send on a telnet line sends CR as CR NUL
  int lineBuffer = 0;       // Socket: SO_SNDBUF of the program's end and SO_RCVBUF
                            // of the harness's (0: the system's); a small one makes
                            // a caller who stops reading stall the program soon
  // Set after the defaults (LANG=C.UTF-8, TERM, TZ=UTC, HOME=cwd,
  // DORVIK_SPEAKER, DORVIK_CLOCK_FILE, DORVIK_COM<n>, DORVIK_CONSOLE).
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> unsetEnv;
  std::string speaker = "off";  // DORVIK_SPEAKER; empty leaves it unset
  std::string term = "xterm-256color";
  bool clockFile = true;          // DORVIK_CLOCK_FILE on a TestClock
  bool rawPtys = false;           // ptys start raw (a program normally sets that itself)
  bool answerQueries = false;     // send the terminals' answers (e.g. to ESC[6n) back
  bool stderrOnTerminal = false;  // stderr to the stdio pty instead of the stderr pipe
  int columns = 80;
  int rows = 25;
  // The caller's terminal: a CP437 BBS terminal, one whose clear does not
  // home the cursor, or a UTF-8 one (Decoding::Utf8).
  Decoding callerDecoding = Decoding::Cp437Bbs;

  static Program Plark(std::vector<std::string> args = {});
  static Program Plsetup(std::vector<std::string> args = {});
  // The same, running in the test's directory (cwd = dir.Work()).
  static Program Plark(const TempDir& dir, std::vector<std::string> args = {});
  static Program Plsetup(const TempDir& dir, std::vector<std::string> args = {});
  // /bin/sh -c script, for trying the harness itself.
  static Program Shell(std::string script);
};

class DoorProcess;

// One side of the program: the caller's line, the console, stdout, stderr.
class Side {
 public:
  const std::string& Name() const { return name_; }
  // The terminal showing what this side received.
  VTerminal& Screen() { return *terminal_; }
  const VTerminal& Screen() const { return *terminal_; }
  // Every byte received so far (on a telnet line: with the telnet commands
  // taken out; TelnetRaw() has them).
  std::string Raw() const;
  size_t RawSize() const;
  // No more bytes can arrive (closed, hung up, or the program ended).
  bool Closed() const;
  // A caller who stops reading: nothing more is taken from the line (what
  // the program writes stays in the kernel) until ResumeReading, or until
  // the program ends, when what reached the kernel is read as usual.
  void StopReading();
  void ResumeReading();
  // Bytes the program sent that wait in the kernel, not yet taken here.
  size_t Unread();

  // Bytes to the program. On a telnet line 0xFF is doubled and CR sent as
  // CR NUL (Program::telnetCrNul); SendRaw sends bytes as they stand.
  void Send(std::string_view bytes);
  void SendKeys(std::string_view bytes) { Send(bytes); }
  void SendRaw(std::string_view bytes);
  // A named key as this side's terminal sends it in its current modes.
  void SendKey(Key key);
  // A pty side only: the terminal window is resized (TIOCSWINSZ on the
  // master; the kernel signals the pty's foreground job, if it has one).
  // The screen here keeps its size and cells, as a terminal that kept them.
  void ResizeWindow(int columns, int rows);

  // Telnet line only: IAC command option, and what the program sent.
  void SendTelnet(uint8_t command, uint8_t option);
  struct TelnetCommand {
    uint8_t command;
    uint8_t option;
    std::string subnegotiation;  // for SB
  };
  std::vector<TelnetCommand> TelnetReceived() const;
  std::string TelnetRaw() const;

  // Waits (blocking on the pump, no polling loops). Each returns success as
  // soon as the condition holds, a failure with snapshots on timeout or when
  // the side closed without it:
  //   ASSERT_TRUE(door.Caller().WaitForText("Vote", 30, 11));
  ::testing::AssertionResult WaitForText(std::string_view text, int column, int row,
                                         double timeout = kTimeout);
  ::testing::AssertionResult WaitForTextAnywhere(std::string_view text, double timeout = kTimeout);
  // The row reads `text` (trailing blanks ignored), as VTerminal::RowIs.
  ::testing::AssertionResult WaitForRow(int row, std::string_view text, double timeout = kTimeout);
  // The raw log holds `bytes` at or after offset `since` (see RawSize()).
  ::testing::AssertionResult WaitForRaw(std::string_view bytes, size_t since = 0,
                                        double timeout = kTimeout);
  ::testing::AssertionResult WaitForRawSize(size_t size, double timeout = kTimeout);
  // Any condition on the screen; `what` names it in the failure message.
  ::testing::AssertionResult WaitUntil(const std::function<bool(const VTerminal&)>& done,
                                       std::string_view what, double timeout = kTimeout);
  // Nothing new arrived for `quietSeconds` (the program is waiting for input).
  ::testing::AssertionResult WaitForQuiet(double quietSeconds = 0.2, double timeout = kTimeout);
  ::testing::AssertionResult WaitForClose(double timeout = kTimeout);

  std::string Snapshot() const;

 private:
  friend class DoorProcess;
  Side(DoorProcess* owner, std::string name, Decoding decoding, int columns, int rows);
  ::testing::AssertionResult Wait(const std::function<bool()>& done, std::string_view what,
                                  double timeout);
  void Write(std::string_view bytes);
  void Received(const char* data, size_t n);  // pump thread

  DoorProcess* owner_;
  std::string name_;
  std::unique_ptr<VTerminal> terminal_;
  // Guarded by the owner's mutex.
  std::string raw_;
  std::string telnetRaw_;
  std::vector<TelnetCommand> telnetIn_;
  bool closed_ = false;
  // Set up before the pump starts.
  int fd_ = -1;      // read by the pump, written by Send; -1 when gone
  int holdFd_ = -1;  // a pty slave kept open so its path stays usable
  bool isSocket_ = false;
  bool telnet_ = false;
  bool crNul_ = false;
  bool answerQueries_ = false;
  std::string devicePath_;
  // Telnet receive state (pump thread only).
  int telnetState_ = 0;
  TelnetCommand telnetCurrent_{};
  std::mutex writeMu_;  // orders writes against the pump closing fd_
  bool hangUpRequested_ = false;
  std::atomic<bool> mayVanish_{false};
  bool readingStopped_ = false;  // guarded by the owner's mutex
};

class DoorProcess {
 public:
  // Starts the program; throws std::runtime_error when it cannot.
  explicit DoorProcess(const Program& program);
  // Kills the program (and its process group) if it still runs.
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // Sides that the Program did not ask for are closed and empty.
  Side& Caller() { return *caller_; }
  Side& Console() { return *console_; }
  Side& Stdout() { return *stdout_; }
  Side& Stderr() { return *stderr_; }

  pid_t Pid() const { return pid_; }
  // The device paths given to the program ("" when none).
  std::string LinePath() const { return caller_->devicePath_; }
  std::string ConsolePath() const { return console_->devicePath_; }

  // The program's test clock (Program::clockFile).
  TestClock& Clock();
  void AdvanceClock(double seconds) { Clock().Advance(seconds); }

  // The exit code, 128 + signal when killed by one, kStillRunning on
  // timeout. Returns once all output up to the end has been read.
  int WaitForExit(double timeout = kTimeout);
  bool Exited() const;
  int ExitCode() const;  // kStillRunning until it ended

  // Closes the harness's end of the caller's line: the caller hangs up.
  void HangUpCaller();
  // Closes the harness's end of the console pty.
  void CloseConsole();
  void Signal(int sig);
  // The test kills the program at random moments: keys sent after it is
  // gone are dropped instead of failing the test. Call before sending.
  void MayVanish();

  // Processor time the program used so far (user + system, all threads).
  double CpuSeconds() const;
  // write(2)-type system calls the program made so far; -1 when unknown.
  long WriteCalls() const;
  // Where the program sleeps in the kernel (/proc/<pid>/wchan, such as
  // "do_sys_poll"); "" when it runs, has ended or the system does not say.
  std::string KernelWait() const;

  // Every side's screen, recent bytes and the exit state.
  std::string Describe() const;

  // A wait on anything the pump updates; `done` runs without locks held.
  ::testing::AssertionResult WaitFor(const std::function<bool()>& done, std::string_view what,
                                     double timeout = kTimeout);

 private:
  friend class Side;
  void Start(const Program& program);
  void Pump();
  // `always`: also a side whose reading is stopped (the program has ended).
  void Drain(Side& side, bool always = false);
  void CloseSide(Side& side);  // pump thread
  void Wake();
  void Changed();
  std::vector<Side*> Sides() const;

  Program program_;
  std::unique_ptr<Side> caller_, console_, stdout_, stderr_;
  std::unique_ptr<TestClock> clock_;
  std::string clockDir_;
  pid_t pid_ = -1;
  int pidFd_ = -1;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::thread pump_;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  uint64_t seq_ = 0;     // bumped on every change, for the waits
  bool exited_ = false;  // reaped and drained
  int exitCode_ = kStillRunning;
  double finalCpu_ = 0;
  bool stopping_ = false;
};

// xterm's bytes for a key, as an ncurses program in keypad mode reads them
// (application cursor keys: ESC O A). The same as
// VTerminal(Decoding::Utf8).KeyBytes(key) after ESC [ ? 1 h.
std::string XtermKey(Key key);

// Bytes with controls and high bytes shown as \xNN, for messages.
std::string Escaped(std::string_view bytes);

}  // namespace harness
