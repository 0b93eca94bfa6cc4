// The sysop console on a pseudo-terminal, read back through a libvterm
// terminal: glyphs, colours, cursor, keys, leaving and suspending.
#include "host/console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "host/exit.h"
#include "host/key_ring.h"

namespace {

using host::MakeKey;
namespace scan = host::scan;

// A terminal emulator on the master side of a pty, fed by a reader thread.
class PtyTerminal {
 public:
  // The pty gets the same size as the emulator, because a program on the slave side lays out its
  // screen by the size the terminal reports.
  PtyTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    char name[256];
    // An ASSERT macro returns from its function and cannot be used in a constructor, so a failure
    // here ends the test program.
    if (openpty(&master_, &slave_, name, nullptr, &size) != 0) std::abort();
    path_ = name;
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    // With the alternate screen kept apart from the normal one, a test can tell what remains
    // visible after a program leaves it.
    vterm_screen_enable_altscreen(screen_, 1);
    callbacks_.settermprop = &PtyTerminal::OnProp;
    // libvterm keeps the pointer to the callback table, so the table is a member that lives as
    // long as the terminal. The last argument comes back to OnProp as its user pointer.
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
    // Started last, since the loop uses the descriptors and buffers set up above.
    reader_ = std::thread([this] { ReadLoop(); });
  }
  ~PtyTerminal() {
    stop_ = true;
    // The reader must be finished before the descriptor it polls is closed. Its poll lasts at most
    // 10 ms, so it notices the stop soon.
    reader_.join();
    vterm_free(vt_);
    close(master_);
    if (slave_ >= 0) close(slave_);
  }
  const std::string& Path() const { return path_; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }

  // Lets what was written arrive (until the line has been quiet a while),
  // then hands it to the emulator.
  void Settle() {
    // No byte total equals SIZE_MAX, so the first round never counts as quiet. Three unchanged
    // rounds must follow, which makes the shortest wait about 80 ms, and 150 rounds cap it at
    // about 3 s.
    size_t last = SIZE_MAX;
    int quiet = 0;
    for (int i = 0; i < 150 && quiet < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::lock_guard<std::mutex> lock(mutex_);
      quiet = (received_ == last) ? quiet + 1 : 0;
      last = received_;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Output enters the emulator only here, on the test's own thread, while the reader merely
    // collects bytes. Cells, cursor and properties are therefore as old as the last Settle call,
    // and a test must settle before it looks.
    if (!unread_.empty()) vterm_input_write(vt_, unread_.data(), unread_.size());
    bytesSeen_ += unread_.size();
    unread_.clear();
  }
  // Waits until what was typed has reached the console's side.
  void Typed(size_t count) {
    // Asks the slave side how many bytes are waiting, for up to about 1.5 s. Running out of time
    // is not reported here; the test's next expectation shows it.
    for (int i = 0; i < 150; ++i) {
      int queued = 0;
      ioctl(slave_, FIONREAD, &queued);
      if (static_cast<size_t>(queued) >= count) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  size_t BytesSeen() const { return bytesSeen_; }

  VTermScreenCell Cell(int row, int column) {  // 1-based
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  uint32_t Char(int row, int column) { return Cell(row, column).chars[0]; }
  std::string Row(int row) {
    std::string text;
    for (int c = 1; c <= columns_; ++c) {
      uint32_t ch = Char(row, c);
      // A cell never written holds 0 and reads as a space, and a glyph outside ASCII reads as '?'.
      // Trailing spaces are dropped, so a blanked cell and an untouched one look alike at the end
      // of a row.
      text.push_back(ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  // Row and column are 0-based here, as libvterm gives them, unlike the 1-based Cell, Char and
  // Row.
  VTermPos Cursor() {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  // OnProp sets these while Settle feeds the emulator, so they too are current only after it.
  bool cursorVisible = true, altScreen = false;
  int cursorShape = 0;

  void Type(const std::string& bytes) {
    [[maybe_unused]] auto n = write(master_, bytes.data(), bytes.size());
  }

 private:
  // Static because libvterm takes a plain C function pointer. Properties not listed are accepted
  // and ignored, and the 1 reports them as handled.
  static int OnProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<PtyTerminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible = value->boolean;
    if (prop == VTERM_PROP_ALTSCREEN) self->altScreen = value->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape = value->number;
    return 1;
  }
  void ReadLoop() {
    char buffer[8192];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      // The short timeout is what lets the loop see stop_ when no output comes.
      if (poll(&p, 1, 10) <= 0) continue;
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        // A hung-up terminal makes poll return at once each time, so the pause keeps the loop from
        // spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      // The lock covers only the hand-over to Settle; waiting and reading happen outside it, so
      // Settle is never held up by a quiet terminal.
      std::lock_guard<std::mutex> lock(mutex_);
      unread_.append(buffer, static_cast<size_t>(n));
      received_ += static_cast<size_t>(n);
    }
  }

  int rows_, columns_;
  int master_ = -1, slave_ = -1;
  std::string path_;
  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
  std::thread reader_;
  std::mutex mutex_;
  // Shared with the reader under mutex_, as is received_. received_ counts all bytes that ever
  // arrived and is never reset, while bytesSeen_ counts those already given to the emulator.
  std::string unread_;
  size_t bytesSeen_ = 0;
  size_t received_ = 0;
  bool stop_ = false;
};

class ConsoleTest : public ::testing::Test {
 protected:
  // A terminal type with 256 colours lets bright colours arrive as numbers 8 to 15 and not as
  // bold.
  void SetUp() override { setenv("TERM", "xterm-256color", 1); }
  void TearDown() override { unsetenv("DORVIK_CONSOLE"); }
  // The checks are EXPECT because ASSERT cannot return from a function with a result. Callers
  // declare the terminal before the console, so it is destroyed after it and the device outlives
  // its user.
  std::unique_ptr<host::Console> Open(PtyTerminal& terminal) {
    setenv("DORVIK_CONSOLE", terminal.Path().c_str(), 1);
    auto console = host::OpenConsole(host::ConsoleKind::Device);
    EXPECT_FALSE(console->Headless());
    EXPECT_EQ(console->DevicePath(), terminal.Path());
    return console;
  }
};

// A colour that is not a palette index gives -1, which matches no expected number.
int Index(const VTermColor& colour) {
  return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

TEST_F(ConsoleTest, CellsAppearAsCp437GlyphsInThePcColours) {
  PtyTerminal terminal(25, 80);
  auto console = Open(terminal);
  host::TextScreen& screen = console->Screen();
  struct Case {
    // The low four bits of the attribute are the foreground, the next three the background, and
    // the top bit is blink. PC and ANSI order swap the red and blue bits: 0x1E is 14 on 1, shown
    // as 11 on 4, and 0x8C is a blinking 12 on 0, shown as 9 on 0.
    int column;
    uint8_t ch, attr;
    uint32_t glyph;
    int fg, bg;  // xterm colour numbers: PC blue 1 is ANSI 4, PC yellow 14 is 11
    bool blink;
  } cases[] = {
      {1, 'A', 0x1E, 'A', 11, 4, false},     {2, 0xC4, 0x07, 0x2500, 7, 0, false},
      {3, 0x01, 0x4F, 0x263A, 15, 1, false}, {4, 0xDB, 0x8C, 0x2588, 9, 0, true},
      {5, 0x82, 0x62, 0x00E9, 2, 3, false},  {6, 0xFE, 0x30, 0x25A0, 0, 6, false},
  };
  for (const auto& c : cases) {
    screen.GotoXY(c.column, 3);
    screen.SetAttribute(c.attr);
    // Puts the byte in the cell as a glyph even below 32: 0x01 must come out as the face U+263A.
    screen.PutRaw(c.ch);
  }
  console->Present();
  terminal.Settle();
  for (const auto& c : cases) {
    VTermScreenCell cell = terminal.Cell(3, c.column);
    EXPECT_EQ(cell.chars[0], c.glyph) << "column " << c.column;
    EXPECT_EQ(Index(cell.fg), c.fg) << "column " << c.column;
    EXPECT_EQ(Index(cell.bg), c.bg) << "column " << c.column;
    EXPECT_EQ(cell.attrs.blink != 0, c.blink) << "column " << c.column;
  }
  console->Close();
}

TEST_F(ConsoleTest, EightColourTerminalsShowBrightColoursAsBold) {
  // Replaces the type set in SetUp, and has to come before Open, where the console meets its
  // terminal.
  setenv("TERM", "xterm", 1);  // colors#8, pairs#64
  PtyTerminal terminal(25, 80);
  auto console = Open(terminal);
  host::TextScreen& screen = console->Screen();
  // With eight colours the intensity bit has to become bold. 0x1E has foreground 14, which is 6
  // plus intensity, so it shows as ANSI 3 in bold; 0x08 is black plus bold and must stay distinct
  // from 0x00.
  const uint8_t attrs[] = {0x1E, 0x07, 0x00, 0x08, 0x70};
  for (uint8_t attr : attrs) {
    screen.SetAttribute(attr);
    screen.Write('X');
  }
  console->Present();
  terminal.Settle();
  struct Want {
    int fg, bg;
    bool bold;
  } wants[] = {{3, 4, true}, {7, 0, false}, {0, 0, false}, {0, 0, true}, {0, 7, false}};
  for (int i = 0; i < 5; ++i) {
    VTermScreenCell cell = terminal.Cell(1, i + 1);
    EXPECT_EQ(cell.chars[0], 'X');
    EXPECT_EQ(cell.attrs.bold != 0, wants[i].bold) << i;
    if (i == 1) continue;  // light grey on black may be the terminal's own default
    EXPECT_EQ(Index(cell.fg), wants[i].fg) << i;
    EXPECT_EQ(Index(cell.bg), wants[i].bg) << i;
  }
  console->Close();
}

TEST_F(ConsoleTest, DrawsOnlyWhenSomethingChanged) {
  PtyTerminal terminal(25, 80);
  auto console = Open(terminal);
  console->Screen().Write("Pollark");
  console->Present();
  terminal.Settle();
  EXPECT_EQ(terminal.Row(1), "Pollark");
  // Taken after settling, so the first drawing is counted in full and later growth can only come
  // from the two idle calls.
  size_t before = terminal.BytesSeen();
  console->Present();
  console->Present();
  terminal.Settle();
  EXPECT_EQ(terminal.BytesSeen(), before) << "an unchanged screen writes nothing";

  // Video memory written directly (a screen slot put back) is seen too.
  console->Screen().Video()[0] = 'Q';
  // Nothing announces the direct write, so Present has to find it in the contents of video memory.
  console->Present();
  terminal.Settle();
  EXPECT_EQ(terminal.Row(1), "Qollark");
  console->Close();
}

TEST_F(ConsoleTest, CursorFollowsTheWindowAndShowsItsShape) {
  PtyTerminal terminal(25, 80);
  auto console = Open(terminal);
  host::TextScreen& screen = console->Screen();
  screen.SetWindow(11, 5, 70, 20);
  screen.GotoXY(3, 2);
  screen.SetCursor(host::CursorShape::Block);
  console->Present();
  terminal.Settle();
  EXPECT_EQ(terminal.Cursor().row, 5);  // window row 2 of a window at row 5, 0-based 5
  // Column 3 of a window starting at column 11 is screen column 13, which is 12 counted from 0.
  EXPECT_EQ(terminal.Cursor().col, 12);
  EXPECT_TRUE(terminal.cursorVisible);
  EXPECT_EQ(terminal.cursorShape, VTERM_PROP_CURSORSHAPE_BLOCK);

  screen.SetCursor(host::CursorShape::Underline);
  console->Present();
  terminal.Settle();
  EXPECT_EQ(terminal.cursorShape, VTERM_PROP_CURSORSHAPE_UNDERLINE);

  screen.SetCursor(host::CursorShape::Hidden);
  console->Present();
  terminal.Settle();
  EXPECT_FALSE(terminal.cursorVisible);
  console->Close();
}

TEST_F(ConsoleTest, ASmallTerminalShowsTheTopLeft) {
  PtyTerminal terminal(10, 40);
  auto console = Open(terminal);
  host::TextScreen& screen = console->Screen();
  screen.Write("top left corner");
  // Column 70 and row 22 both lie outside a terminal of 40 by 10.
  screen.GotoXY(70, 22);
  screen.Write("far away");
  screen.GotoXY(1, 25);
  screen.Write("bottom row, column 80 .......................................................x");
  console->Present();
  terminal.Settle();
  EXPECT_EQ(terminal.Row(1), "top left corner");
  // Text that does not fit must be cut off; if it wrapped or were moved up, it would show on the
  // last visible row.
  EXPECT_EQ(terminal.Row(10), "");
  console->Close();
}

TEST_F(ConsoleTest, AFullScreenIncludingTheLastCellIsDrawn) {
  PtyTerminal terminal(25, 80);
  auto console = Open(terminal);
  host::TextScreen& screen = console->Screen();
  // Each cell takes two bytes, the character and then its attribute. The attribute stays below
  // 128, which leaves the blink bit clear.
  for (int i = 0; i < host::kVideoBytes; i += 2) {
    screen.Video()[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
    screen.Video()[i + 1] = static_cast<uint8_t>(i / 2 % 128);
  }
  screen.Touch();
  console->Present();
  terminal.Settle();
  EXPECT_EQ(terminal.Char(1, 1), 'a');
  // Writing the bottom right cell can make a terminal scroll and shift every row, so the corners
  // and the middle are all checked. Cell 1999 gives 1999 % 26 = 23, an 'x'; row 13, column 40 is
  // cell 999, and 999 % 26 = 11 gives an 'l'.
  EXPECT_EQ(terminal.Char(25, 80), static_cast<uint32_t>('a' + 1999 % 26));
  EXPECT_EQ(terminal.Char(25, 79), static_cast<uint32_t>('a' + 1998 % 26));
  EXPECT_EQ(terminal.Char(13, 40), static_cast<uint32_t>('a' + (12 * 80 + 39) % 26));
  console->Close();
}

TEST_F(ConsoleTest, CloseLeavesTheLastScreenAndRestoresTheTerminal) {
  PtyTerminal terminal(25, 80);
  termios before{};
  // Terminal modes belong to the device, so the test can read through its own slave descriptor
  // what the console changes through another.
  tcgetattr(terminal.Slave(), &before);
  auto console = Open(terminal);
  console->Screen().GotoXY(1, 12);
  console->Screen().Write("Returning to BBS...");
  console->Screen().GotoXY(1, 25);
  console->Screen().Write(" \xFE Exiting...");
  console->Present();
  terminal.Settle();
  termios during{};
  tcgetattr(terminal.Slave(), &during);
  // Line-wise input must be off while the console is open, or keys would be held back until Enter.
  EXPECT_FALSE(during.c_lflag & ICANON);
  console->Close();
  terminal.Settle();
  // Once the alternate screen is left, the rows below are read from the normal one, so the last
  // picture must have been put there.
  EXPECT_FALSE(terminal.altScreen);
  EXPECT_EQ(terminal.Row(12), "Returning to BBS...");
  EXPECT_EQ(terminal.Row(25), " ? Exiting...") << "the bottom row is not blanked on the way out";
  termios after{};
  tcgetattr(terminal.Slave(), &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

TEST_F(ConsoleTest, KeysBecomePcKeyWordsAndInsertFlipsTheInsertState) {
  PtyTerminal terminal(25, 80);
  auto console = Open(terminal);
  EXPECT_FALSE(console->KeyReady());
  EXPECT_FALSE(console->InsertState());
  terminal.Type("\x1BOPa\x1B[2~\r\x1B[6~\xC3\xA9");
  // The sequences add up to 15 bytes: 3 for F1, 1 for the letter, 4 for Insert, 1 for Enter, 4 for
  // Page Down and 2 for the accented letter.
  terminal.Typed(15);
  EXPECT_TRUE(console->KeyReady());
  EXPECT_EQ(console->ReadKey(), MakeKey(0, scan::F1));
  // The high byte is the scan code and the low byte the character: 0x1E for the A key and 0x61 for
  // 'a'.
  EXPECT_EQ(console->ReadKey(), 0x1E61);
  EXPECT_EQ(console->ReadKey(), MakeKey(0, scan::Insert));
  EXPECT_TRUE(console->InsertState());
  EXPECT_EQ(console->ReadKey(), 0x1C0D);
  EXPECT_EQ(console->ReadKey(), MakeKey(0, scan::PgDn));
  // The two UTF-8 bytes become one CP437 character, 0x82, with no scan code.
  EXPECT_EQ(console->ReadKey(), MakeKey(0x82, 0));
  EXPECT_FALSE(console->KeyReady());

  terminal.Type("\x1B");  // Esc alone: known once the terminal stays quiet
  terminal.Typed(1);
  // Called for its effect: it takes in the Esc byte, which may still be the start of a longer
  // sequence. Until that is settled KeyTimeout is not negative; once ReadKey has given the key it
  // is negative again.
  console->KeyReady();
  EXPECT_GE(console->KeyTimeout(), 0.0);
  EXPECT_EQ(console->ReadKey(), 0x011B);
  EXPECT_LT(console->KeyTimeout(), 0.0);
  console->Close();
}

TEST_F(ConsoleTest, TypingAheadPastTheRingWaitsInTheTerminalNotLost) {
  PtyTerminal terminal(25, 80);
  auto console = Open(terminal);
  terminal.Type("abcdefghijklmnopqrstuvwxyz");
  terminal.Typed(26);
  EXPECT_TRUE(console->KeyReady());
  EXPECT_EQ(console->Keys().Count(), 15) << "the BIOS ring holds 15";
  std::string got;
  // Reading keys makes room in the ring for the 11 letters still in the terminal, and they must
  // follow in the order typed.
  for (int i = 0; i < 26; ++i) got.push_back(static_cast<char>(console->ReadKey() & 0xFF));
  EXPECT_FALSE(console->KeyReady());
  EXPECT_EQ(got, "abcdefghijklmnopqrstuvwxyz");
  console->Close();
}

TEST_F(ConsoleTest, SuspendHandsTheTerminalOverAndResumeRedrawsEveryCell) {
  PtyTerminal terminal(25, 80);
  auto console = Open(terminal);
  console->Screen().GotoXY(5, 5);
  console->Screen().Write("before the shell");
  console->Present();
  console->Suspend();
  // A negative descriptor keeps a caller that polls for input from taking keys meant for the
  // child.
  EXPECT_LT(console->InputFd(), 0) << "the child reads the keys now";
  termios modes{};
  tcgetattr(terminal.Slave(), &modes);
  EXPECT_TRUE(modes.c_lflag & ICANON) << "the child gets the terminal's usual modes";
  std::string scribble = "\x1B[2J\x1B[5;1Hshell output all over the place\r\n";
  // Written to the slave side, as a child's output would be, so the console does not know of it.
  [[maybe_unused]] auto n = write(terminal.Slave(), scribble.data(), scribble.size());
  terminal.Settle();
  EXPECT_EQ(terminal.Row(5), "shell output all over the place");
  console->Resume();
  terminal.Settle();
  // No Present call is needed. The rest of the longer shell line must be gone too, so redrawing
  // only the cells that changed since the last drawing would not do.
  EXPECT_EQ(terminal.Row(5), "    before the shell");
  tcgetattr(terminal.Slave(), &modes);
  EXPECT_FALSE(modes.c_lflag & ICANON);
  console->Close();
}

TEST_F(ConsoleTest, ConsoleOnlyLinesGoOnTheScreen) {
  PtyTerminal terminal(25, 80);
  auto console = Open(terminal);
  // The line reaches the open console without being given it, and is shown without a Present call.
  host::WriteConsoleLine("Runtime error 2: PLARK.DAT");
  terminal.Settle();
  EXPECT_EQ(terminal.Row(1), "Runtime error 2: PLARK.DAT");
  console->Close();
}

TEST_F(ConsoleTest, HeadlessWhenThereIsNoTerminalToUse) {
  unsetenv("DORVIK_CONSOLE");
  auto device = host::OpenConsole(host::ConsoleKind::Device);
  EXPECT_TRUE(device->Headless()) << "a remote call without DORVIK_CONSOLE";
  setenv("DORVIK_CONSOLE", "/nonexistent/pts/9", 1);
  auto missing = host::OpenConsole(host::ConsoleKind::Device);
  EXPECT_TRUE(missing->Headless());
  // This device can be opened, so being headless must depend on whether it is a terminal and not
  // only on the open succeeding.
  setenv("DORVIK_CONSOLE", "/dev/null", 1);
  auto notTerminal = host::OpenConsole(host::ConsoleKind::Auto);
  EXPECT_TRUE(notTerminal->Headless());

  auto headless = host::OpenConsole(host::ConsoleKind::Headless);
  headless->Screen().Write("kept in memory");
  headless->Present();
  EXPECT_EQ(headless->Screen().CharAt(1, 1), 'k');
  EXPECT_FALSE(headless->KeyReady());
  // Returns at once with 0, since waiting for a key would never end. Keys pushed into the ring by
  // the program are still delivered.
  EXPECT_EQ(headless->ReadKey(), 0) << "no keyboard ever answers";
  headless->Keys().Push(MakeKey('x', 0));
  EXPECT_TRUE(headless->KeyReady());
  EXPECT_EQ(headless->ReadKey(), MakeKey('x', 0));
  EXPECT_EQ(headless->InputFd(), -1);
}

}  // namespace
