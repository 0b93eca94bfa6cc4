#pragma once
// An 80 x 25 terminal (libvterm) that shows what one side of a call sees.
//
//   VTerminal caller(Decoding::Cp437Bbs);   // a BBS caller's ANSI terminal
//   caller.Feed("\x1b[1;33mHi \xDB\xC4");
//   EXPECT_TRUE(caller.ShowsAt("Hi █─", 1, 1));
//   EXPECT_EQ(caller.Fg(1, 1), 14);          // bold yellow = PC colour 14
//   EXPECT_EQ(caller.RowCp437(1).substr(3, 2), "\xDB\xC4");
//
// Columns and rows are 1-based, as the door counts them. The object locks
// itself: the pump thread feeds it while a test reads it.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

enum class Decoding {
  // The caller's side: raw CP437 bytes decoded to glyphs, with the ANSI-BBS
  // terminal conventions of a caller's program: form feed clears the screen,
  // ESC[2J also homes the cursor, and an ANSI music sequence
  // (ESC [ M ... Ctrl-N) is taken off the screen and kept (MusicSequences()).
  Cp437Bbs,
  // The same CP437 terminal, but its clear leaves the cursor where it was,
  // as on an xterm-type terminal with a CP437 font.
  Cp437Xterm,
  // The sysop's console: UTF-8 from ncursesw, rendered as an xterm would.
  Utf8,
};

struct Position {
  int column = 0;
  int row = 0;
  bool operator==(const Position&) const = default;
};
void PrintTo(const Position& p, std::ostream* os);

enum class CursorShape { Block, Underline, Bar };

// Named keys, sent as an xterm sends them (see VTerminal::KeyBytes).
enum class Key {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  Esc,
  Enter,
  Backspace,
  Tab,
};

// What one cell shows.
struct Cell {
  std::string text;    // UTF-8 of the glyph; " " for an empty cell
  char32_t ch = U' ';  // its first code point
  int cp437 = 0x20;    // the CP437 byte of that glyph, -1 when it has none
  // PC colours as seen (reverse video applied; bold lifts 0-7 to 8-15);
  // -1 when the terminal colour is not one of the sixteen.
  int fg = 7;
  int bg = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  // fg | (bg & 7) << 4 | blink << 7, the PC attribute byte; -1 if a colour is -1.
  int attribute = 7;
};

class VTerminal {
 public:
  explicit VTerminal(Decoding decoding, int columns = 80, int rows = 25);
  ~VTerminal();
  VTerminal(const VTerminal&) = delete;
  VTerminal& operator=(const VTerminal&) = delete;

  void Feed(std::string_view bytes);
  // Line feed also returns the carriage (for plain text from a pipe).
  void SetNewlineMode(bool on);
  Decoding GetDecoding() const { return decoding_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }

  // A row as UTF-8, all columns (blanks included), or without trailing blanks.
  std::string Row(int row) const;
  std::string RowTrimmed(int row) const;
  // A row as CP437 bytes; a glyph without a CP437 byte reads as '?'.
  std::string RowCp437(int row) const;
  // `length` cells from (column, row) as UTF-8.
  std::string Text(int column, int row, int length) const;

  Cell At(int column, int row) const;
  int Fg(int column, int row) const { return At(column, row).fg; }
  int Bg(int column, int row) const { return At(column, row).bg; }
  int Attribute(int column, int row) const { return At(column, row).attribute; }
  bool Bold(int column, int row) const { return At(column, row).bold; }
  bool Blink(int column, int row) const { return At(column, row).blink; }
  bool Reverse(int column, int row) const { return At(column, row).reverse; }

  Position Cursor() const;
  bool CursorVisible() const;
  bool CursorBlinking() const;
  CursorShape GetCursorShape() const;
  int Bells() const;
  // ANSI music texts seen on the Cp437Bbs side (without ESC [ M and Ctrl-N).
  std::vector<std::string> MusicSequences() const;

  // True when `text` (UTF-8) is shown from (column, row) on, cell by cell.
  bool HasTextAt(std::string_view text, int column, int row) const;
  // The first place `text` is shown, row by row (it does not span rows).
  std::optional<Position> Find(std::string_view text) const;

  // The same checks as gtest assertions carrying a snapshot on failure:
  //   EXPECT_TRUE(term.ShowsAt("Main Menu", 30, 5));
  //   EXPECT_TRUE(term.RowIs(24, "John Smith ..."));   // trailing blanks ignored
  ::testing::AssertionResult ShowsAt(std::string_view text, int column, int row) const;
  ::testing::AssertionResult ShowsAtCp437(std::string_view bytes, int column, int row) const;
  ::testing::AssertionResult Shows(std::string_view text) const;
  ::testing::AssertionResult RowIs(int row, std::string_view text) const;
  // `length` cells from (column, row) on all in PC colours fg on bg.
  ::testing::AssertionResult ColoursAre(int column, int row, int length, int fg, int bg) const;

  // The screen as numbered lines with the cursor, for failure messages.
  std::string Snapshot() const;
  // Per row the PC attribute of every cell in hex ("1F1F07..."), "--" for -1.
  std::string AttributeSnapshot() const;

  // The bytes this terminal sends for a key in its current modes (an ncurses
  // program in keypad mode gets ESC O A for Up, otherwise ESC [ A).
  std::string KeyBytes(Key key) const;
  // Answers the terminal produced (device status reports and the like) since
  // the last call. A Program can send them back (Program::answerQueries).
  std::string TakeReplies();

 private:
  struct Impl;
  void FeedLocked(std::string_view bytes);
  void FeedBbs(std::string_view bytes);
  Cell AtLocked(int column, int row) const;
  bool HasTextAtLocked(const std::u32string& text, int column, int row) const;
  std::string SnapshotLocked() const;

  Decoding decoding_;
  int columns_;
  int rows_;
  mutable std::mutex mu_;
  std::unique_ptr<Impl> impl_;
};

// Compares two terminals cell by cell (glyph and PC attribute) over rows
// firstRow..lastRow, e.g. the caller's screen against the sysop's console.
::testing::AssertionResult SameCells(const VTerminal& a, const VTerminal& b, int firstRow,
                                     int lastRow, bool compareColours = true);

}  // namespace harness
