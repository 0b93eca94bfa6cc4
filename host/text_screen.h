#pragma once
// The local 80 x 25 text screen: video memory plus the classic PC text
// console on top of it (window, cursor, attribute, cursor shape).
//
// Cells are laid out exactly as colour text video memory: row by row, the
// CP437 character byte then the attribute byte (4000 bytes).

#include <array>
#include <cstdint>
#include <string_view>

namespace host {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kVideoBytes = kScreenColumns * kScreenRows * 2;

enum class CursorShape { Hidden, Underline, Block };

class TextScreen {
 public:
  TextScreen();

  // Video memory, byte for byte.
  std::array<uint8_t, kVideoBytes>& Video() { return video_; }
  const std::array<uint8_t, kVideoBytes>& Video() const { return video_; }
  uint8_t CharAt(int column, int row) const;  // 1-based, absolute
  uint8_t AttrAt(int column, int row) const;

  // Text window, absolute 1-based corners (like CRT's Window).
  void SetWindow(int left, int top, int right, int bottom);
  int WindowLeft() const { return left_; }
  int WindowTop() const { return top_; }
  int WindowRight() const { return right_; }
  int WindowBottom() const { return bottom_; }

  // Cursor relative to the window, 1-based (WhereX / WhereY).
  int CursorX() const { return x_; }
  int CursorY() const { return y_; }
  // Moves the cursor inside the window; a position outside it is ignored.
  void GotoXY(int x, int y);

  uint8_t Attribute() const { return attr_; }
  void SetAttribute(uint8_t attr) { attr_ = attr; }

  // Console output: BEL ignored, CR, LF (scrolls on the last row), BS moves
  // left, anything else is drawn and advances; past the right edge of the
  // window the cursor wraps to the next row.
  void Write(uint8_t ch);
  void Write(std::string_view text);
  // Draws a cell at the cursor without interpreting control characters.
  void PutRaw(uint8_t ch);

  void ClearWindow();       // ClrScr: fill with blanks in the attribute, cursor 1,1
  void ClearToEndOfLine();  // ClrEol, cursor stays
  void InsertLine();        // at the cursor row, inside the window
  void DeleteLine();
  void ScrollUp();  // the window one row up, blank last row

  CursorShape Cursor() const { return shape_; }
  void SetCursor(CursorShape shape) { shape_ = shape; }

  // Bumped on every change, so a renderer can tell whether to redraw.
  uint64_t Generation() const { return generation_; }
  void Touch() { ++generation_; }

 private:
  uint8_t* Cell(int column, int row);  // absolute, 1-based
  void LineFeed();

  std::array<uint8_t, kVideoBytes> video_{};
  int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_ = kScreenRows;
  int x_ = 1, y_ = 1;
  uint8_t attr_ = 7;
  CursorShape shape_ = CursorShape::Underline;
  uint64_t generation_ = 0;
};

}  // namespace host
