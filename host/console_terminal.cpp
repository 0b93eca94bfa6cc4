// The sysop's console on a terminal: the 80 x 25 text screen drawn with
// ncursesw, the terminal's key bytes read and decoded here (not by curses,
// so that poll() on the terminal always tells the truth about waiting keys).
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/clock.h"
#include "host/console_kinds.h"
#include "host/cp437.h"
#include "host/exit.h"
#include "host/key_decoder.h"
#include "host/process_signals.h"
#include "host/queued_output.h"
#include "host/terminfo_caps.h"

namespace host {
namespace {

// PC colour order (blue first) to curses colour numbers (red first).
constexpr short kCursesColor[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// How long the start of an escape sequence waits for the rest before it
// counts as the Esc key.
constexpr double kEscapeWait = 0.05;

bool IsUtf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// Glyphs need a UTF-8 character type; the sysop's locale if it is one,
// else the C library's own UTF-8.
bool EnsureUtf8Locale() {
  if (IsUtf8()) return true;
  if (std::setlocale(LC_CTYPE, "") && IsUtf8()) return true;
  return std::setlocale(LC_CTYPE, "C.UTF-8") && IsUtf8();
}

struct KeyCap {
  const char* name;
  KeyWord key;
};
constexpr KeyCap kKeyCaps[] = {
    {"kf1", MakeKey(0, scan::F1)},       {"kf2", MakeKey(0, scan::F2)},
    {"kf3", MakeKey(0, scan::F3)},       {"kf4", MakeKey(0, scan::F4)},
    {"kf5", MakeKey(0, scan::F5)},       {"kf6", MakeKey(0, scan::F6)},
    {"kf7", MakeKey(0, scan::F7)},       {"kf8", MakeKey(0, scan::F8)},
    {"kf9", MakeKey(0, scan::F9)},       {"kf10", MakeKey(0, scan::F10)},
    {"khome", MakeKey(0, scan::Home)},   {"kend", MakeKey(0, scan::End)},
    {"kpp", MakeKey(0, scan::PgUp)},     {"knp", MakeKey(0, scan::PgDn)},
    {"kich1", MakeKey(0, scan::Insert)}, {"kdch1", MakeKey(0, scan::Delete)},
    {"kcuu1", MakeKey(0, scan::Up)},     {"kcud1", MakeKey(0, scan::Down)},
    {"kcub1", MakeKey(0, scan::Left)},   {"kcuf1", MakeKey(0, scan::Right)},
};

// With only 64 pairs, pair 0 is fixed (the terminal's default colours):
// black on black gives up its number and, when there is no 65th pair, light
// grey on black uses the default instead.
short EightColourPair(int fg, int bg) {
  int index = bg * 8 + fg;
  if (index == 0) return COLOR_PAIRS > 64 ? 64 : 7;
  if (index == 7 && COLOR_PAIRS <= 64) return 0;
  return static_cast<short>(index);
}

class TerminalConsole : public Console {
 public:
  TerminalConsole(int inFd, int outFd, bool ownFds, std::string devicePath)
      : inFd_(inFd), outFd_(outFd), ownFds_(ownFds), devicePath_(std::move(devicePath)) {
    RegisterQueuedOutput(this);
  }
  ~TerminalConsole() override {
    UnregisterQueuedOutput(this);
    Close();
  }

  bool Start(std::string* error);

  TextScreen& Screen() override { return screen_; }
  KeyRing& Keys() override { return keys_; }
  bool KeyReady() override;
  KeyWord ReadKey() override;
  bool InsertState() const override { return insert_; }
  void SetInsertState(bool on) override { insert_ = on; }
  void Present() override;
  int InputFd() const override { return (gone_ || suspended_ || closed_) ? -1 : inFd_; }
  int OutputFd() const override { return closed_ ? -1 : outFd_; }
  double KeyTimeout() const override;
  bool Headless() const override { return false; }
  void Suspend() override;
  void Resume() override;
  std::string DevicePath() const override { return devicePath_; }
  void Close() override;

 private:
  void SetUpColours();
  void NewKeyDecoder();
  void DrawCell(int row, int column);
  void PlaceCursor();
  void ReadInput();
  void TakeKeys(const std::vector<KeyWord>& keys);
  void WriteRaw(const std::string& bytes);
  void CheckSize();

  int inFd_, outFd_;
  bool ownFds_;
  std::string devicePath_;
  int guard_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  SCREEN* curses_ = nullptr;
  bool utf8_ = true;
  int colourMode_ = 0;          // 0 none, 8 (bright via bold) or 16
  std::string cursorStyle_[2];  // DECSCUSR strings for underline and block, when known
  std::string cursorReset_;

  TextScreen screen_;
  KeyRing keys_;
  bool insert_ = false;
  KeyDecoder decoder_;
  double pendingSince_ = 0;
  std::vector<KeyWord> decoded_;

  bool started_ = false, closed_ = false, suspended_ = false, gone_ = false;
  bool forceRedraw_ = true;
  uint64_t drawnGeneration_ = 0;
  std::array<uint8_t, kVideoBytes> drawn_{};
  int drawnCursorRow_ = -1, drawnCursorColumn_ = -1;
  CursorShape drawnShape_ = CursorShape::Underline;
  int cursesVisibility_ = -1;
  int styleShown_ = -1;
};

bool TerminalConsole::Start(std::string* error) {
  InstallProcessSignals();  // before curses, so that ours stay in place
  utf8_ = EnsureUtf8Locale();
  guard_ = GuardTerminal(outFd_);

  int inCopy = fcntl(inFd_, F_DUPFD_CLOEXEC, 0);
  int outCopy = fcntl(outFd_, F_DUPFD_CLOEXEC, 0);
  in_ = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
  out_ = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
  if (in_ == nullptr || out_ == nullptr) {
    if (error) *error = std::string("console: ") + std::strerror(errno);
    return false;
  }
  // A stream on a terminal is line-buffered, and curses moves down a row
  // with LF: fully buffered, a screen leaves in one write at the refresh.
  setvbuf(out_, nullptr, _IOFBF, 1 << 16);

  // The terminal's own size, not LINES/COLUMNS meant for someone else.
  use_env(FALSE);
  use_tioctl(TRUE);
  std::vector<std::string> names;
  if (const char* term = std::getenv("TERM"); term && *term) names.emplace_back(term);
  for (const char* fallback : {"xterm-256color", "xterm", "vt100"}) names.emplace_back(fallback);
  for (const auto& name : names) {
    curses_ = newterm(name.c_str(), out_, in_);
    if (curses_ == nullptr) continue;
    set_term(curses_);
    if (!TerminfoString("cup").empty()) break;  // it can place the cursor: usable
    endwin();
    delscreen(curses_);
    curses_ = nullptr;
  }
  if (curses_ == nullptr) {
    if (error) *error = "console: no usable terminal description";
    return false;
  }
  // What the program drew stays on the terminal after it ends: no
  // alternate screen. Curses has queued the switch to it already; the way
  // back follows once that went out (keypad() flushes).
  std::string leaveAlternate = TerminfoString("rmcup");
  DropAlternateScreen();

  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  // No peeking for typeahead between rows: curses reads no keys here.
  typeahead(-1);
  curs_set(1);
  WriteRaw(leaveAlternate);
  // Until curses has once come back from endwin it takes itself for not
  // yet running and flushes its output at every cursor move (each row).
  endwin();
  refresh();
  SetUpColours();

  std::string style = TerminfoString("Ss");
  if (!style.empty()) {
    cursorStyle_[0] = TerminfoParam("Ss", 4);  // steady underline
    cursorStyle_[1] = TerminfoParam("Ss", 2);  // steady block
    cursorReset_ = TerminfoString("Se");
  }
  NewKeyDecoder();

  SetConsoleLineWriter([this](std::string_view line) {
    screen_.Write(line);
    screen_.Write("\r\n");
    Present();
  });
  started_ = true;
  return true;
}

// The terminal's own key sequences come from terminfo, so they are known
// only once curses runs.
void TerminalConsole::NewKeyDecoder() {
  decoder_ = KeyDecoder(utf8_);
  for (const auto& cap : kKeyCaps) decoder_.AddSequence(TerminfoString(cap.name), cap.key);
}

void TerminalConsole::SetUpColours() {
  if (!has_colors() || start_color() == ERR) return;
  // Default colours mean curses does not blank the bottom row at endwin
  // to put the terminal's colours back; every cell has its own pair anyway.
  use_default_colors();
  if (COLORS >= 16 && COLOR_PAIRS >= 129) {
    colourMode_ = 16;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 16; ++fg)
        init_pair(static_cast<short>(1 + bg * 16 + fg),
                  static_cast<short>(kCursesColor[fg & 7] + (fg & 8)), kCursesColor[bg]);
  } else if (COLOR_PAIRS >= 64) {
    colourMode_ = 8;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < 8; ++fg)
        init_pair(EightColourPair(fg, bg), kCursesColor[fg], kCursesColor[bg]);
  }
}

void TerminalConsole::DrawCell(int row, int column) {
  size_t offset = static_cast<size_t>((row * kScreenColumns + column) * 2);
  uint8_t ch = screen_.Video()[offset];
  uint8_t attr = screen_.Video()[offset + 1];
  int fg = attr & 15, bg = (attr >> 4) & 7;
  attr_t attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
  short pair = 0;
  if (colourMode_ == 16) {
    pair = static_cast<short>(1 + bg * 16 + fg);
  } else if (colourMode_ == 8) {
    pair = EightColourPair(fg & 7, bg);
    if (fg & 8) attrs |= A_BOLD;
  } else {
    if (fg & 8) attrs |= A_BOLD;
    if (bg != 0) attrs |= A_REVERSE;
  }
  wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(ch)), 0};
  if (!utf8_ && glyph[0] > 126) glyph[0] = (ch >= 0xB0 && ch <= 0xDF) ? L'#' : L'?';
  cchar_t cell;
  setcchar(&cell, glyph, attrs, pair, nullptr);
  mvwadd_wch(stdscr, row, column, &cell);  // the terminal's last cell gives ERR but is drawn
}

// A resized window may have lost any of its cells: the whole screen is drawn
// again. SIGWINCH reaches only the terminal's own session, and a console
// device (DORVIK_CONSOLE) is nobody's, so its size is also asked at each
// drawing (the status bar's refresh draws every second).
void TerminalConsole::CheckSize() {
  bool signalled = TakeResizeSignal();
  winsize size{};
  bool known = ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0;
  bool changed = known && (size.ws_row != LINES || size.ws_col != COLS);
  if (!signalled && !changed) return;
  if (known) resize_term(size.ws_row, size.ws_col);
  forceRedraw_ = true;
}

void TerminalConsole::PlaceCursor() {
  int row = screen_.WindowTop() + screen_.CursorY() - 2;
  int column = screen_.WindowLeft() + screen_.CursorX() - 2;
  bool inside = row < LINES && column < COLS;
  int visibility = (screen_.Cursor() == CursorShape::Hidden || !inside) ? 0 : 1;
  if (visibility && cursorStyle_[0].empty() && screen_.Cursor() == CursorShape::Block)
    visibility = 2;
  if (visibility != cursesVisibility_) {
    curs_set(visibility);
    cursesVisibility_ = visibility;
  }
  if (inside) wmove(stdscr, row, column);
}

void TerminalConsole::Present() {
  if (!started_ || closed_ || suspended_ || gone_) return;
  CheckSize();
  const auto& video = screen_.Video();
  int cursorRow = screen_.WindowTop() + screen_.CursorY();
  int cursorColumn = screen_.WindowLeft() + screen_.CursorX();
  bool same = !forceRedraw_ && screen_.Generation() == drawnGeneration_ && drawn_ == video &&
              cursorRow == drawnCursorRow_ && cursorColumn == drawnCursorColumn_ &&
              screen_.Cursor() == drawnShape_;
  if (same) return;

  int rows = std::min(kScreenRows, LINES), columns = std::min(kScreenColumns, COLS);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      size_t offset = static_cast<size_t>((row * kScreenColumns + column) * 2);
      if (forceRedraw_ || drawn_[offset] != video[offset] ||
          drawn_[offset + 1] != video[offset + 1])
        DrawCell(row, column);
    }
  if (forceRedraw_) clearok(curscr, TRUE);
  PlaceCursor();
  wrefresh(stdscr);
  fflush(out_);

  int style = screen_.Cursor() == CursorShape::Block ? 1 : 0;
  if (screen_.Cursor() != CursorShape::Hidden && !cursorStyle_[style].empty() &&
      style != styleShown_) {
    WriteRaw(cursorStyle_[style]);
    styleShown_ = style;
  }

  drawn_ = video;
  drawnGeneration_ = screen_.Generation();
  drawnCursorRow_ = cursorRow;
  drawnCursorColumn_ = cursorColumn;
  drawnShape_ = screen_.Cursor();
  forceRedraw_ = false;
}

void TerminalConsole::WriteRaw(const std::string& bytes) {
  if (out_) fflush(out_);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(outFd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
}

void TerminalConsole::TakeKeys(const std::vector<KeyWord>& keys) {
  for (KeyWord key : keys) {
    if (key == MakeKey(0, scan::Insert)) insert_ = !insert_;  // as the BIOS flips its flag
    keys_.Push(key);
  }
}

void TerminalConsole::ReadInput() {
  // Only as many bytes as the ring can take as keys: the rest waits in the
  // kernel, not lost.
  for (;;) {
    int room = KeyRing::kSlots - 1 - keys_.Count() - static_cast<int>(decoder_.Pending());
    if (room <= 0) break;
    pollfd p{inFd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    if (p.revents & POLLNVAL) {
      gone_ = true;
      break;
    }
    char buffer[64];
    ssize_t n = read(inFd_, buffer, std::min<size_t>(static_cast<size_t>(room), sizeof buffer));
    if (n > 0) {
      decoded_.clear();
      decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)), decoded_);
      TakeKeys(decoded_);
      pendingSince_ = RealMonotonic();
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      gone_ = true;  // the terminal hung up
      break;
    } else {
      break;
    }
  }
}

double TerminalConsole::KeyTimeout() const {
  if (decoder_.Pending() == 0) return -1;
  return std::max(0.0, kEscapeWait - (RealMonotonic() - pendingSince_));
}

bool TerminalConsole::KeyReady() {
  if (started_ && !closed_ && !suspended_ && !gone_) ReadInput();
  if (decoder_.Pending() > 0 && (gone_ || RealMonotonic() - pendingSince_ >= kEscapeWait)) {
    decoded_.clear();
    decoder_.Timeout(decoded_);
    TakeKeys(decoded_);
  }
  return !keys_.Empty();
}

KeyWord TerminalConsole::ReadKey() {
  for (;;) {
    if (KeyReady()) return keys_.Pop();
    if (InputFd() < 0) return 0;
    // The sysop's terminal hung up (or was told to): no key will come.
    if (HangupSignalled()) return 0;
    Present();
    double wait = KeyTimeout();
    pollfd p[2] = {{inFd_, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
    const nfds_t count = p[1].fd >= 0 ? 2 : 1;
    poll(p, count, wait < 0 ? -1 : static_cast<int>(std::ceil(wait * 1000)));
    if (count == 2 && (p[1].revents & POLLIN)) DrainSignalWake();
  }
}

void TerminalConsole::Suspend() {
  if (!started_ || closed_ || suspended_ || gone_) return;
  Present();
  def_prog_mode();
  endwin();
  WriteRaw(cursorReset_);  // the child gets the terminal's usual cursor
  styleShown_ = -1;
  suspended_ = true;
}

void TerminalConsole::Resume() {
  if (!suspended_) return;
  suspended_ = false;
  reset_prog_mode();
  // The child may have changed the size and scribbled everywhere.
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  NewKeyDecoder();
  cursesVisibility_ = -1;
  forceRedraw_ = true;
  Present();
}

void TerminalConsole::Close() {
  if (closed_) return;
  if (started_) {
    SetConsoleLineWriter(WriteLineToStderr);
    if (!suspended_ && !gone_) {
      Present();
      endwin();  // cursor to the last row; the drawing stays
      WriteRaw(cursorReset_);
    }
    delscreen(curses_);
    curses_ = nullptr;
  }
  closed_ = true;
  if (in_) fclose(in_);
  if (out_) fclose(out_);
  in_ = out_ = nullptr;
  RestoreTerminal(guard_);
  guard_ = -1;
  if (ownFds_) {
    close(inFd_);
    if (outFd_ != inFd_) close(outFd_);
  }
}

}  // namespace

std::unique_ptr<Console> OpenTerminalConsole(int inFd, int outFd, bool ownFds,
                                             const std::string& devicePath, std::string* error) {
  auto console = std::make_unique<TerminalConsole>(inFd, outFd, ownFds, devicePath);
  if (!console->Start(error)) {
    console->Close();
    return nullptr;
  }
  return console;
}

}  // namespace host

// ncurses keeps a node of its colour-pair search tree past delscreen (24
// bytes, once); the leak checker of sanitizer builds is told so, or every
// program that drew a console would end with a leak report.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libncursesw.so\nleak:libtinfo.so\n";
}
