/*
 * Keeps the character screen in one byte array and applies console output to it. Characters enter
 * through Write, which handles the control codes itself and passes the rest to PutRaw; both use
 * LineFeed, which scrolls once the cursor is on the window's last row. The cursor is relative to
 * the window while Cell takes absolute positions, so the window's corner is added first. Cell
 * checks no range and relies on SetWindow and GotoXY refusing positions outside.
 */
#include "host/text_screen.h"

#include <algorithm>
#include <cstring>

namespace host {

TextScreen::TextScreen() {
  for (int i = 0; i < kVideoBytes; i += 2) {
    video_[i] = ' ';
    video_[i + 1] = 7;
  }
}

uint8_t* TextScreen::Cell(int column, int row) {
  // Two bytes a cell: column 80, row 25 gives (24 * 80 + 79) * 2 = 3998, the last character byte.
  return &video_[((row - 1) * kScreenColumns + (column - 1)) * 2];
}

uint8_t TextScreen::CharAt(int column, int row) const {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return 0;
  return video_[((row - 1) * kScreenColumns + (column - 1)) * 2];
}

uint8_t TextScreen::AttrAt(int column, int row) const {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return 0;
  return video_[((row - 1) * kScreenColumns + (column - 1)) * 2 + 1];
}

void TextScreen::SetWindow(int left, int top, int right, int bottom) {
  // Like CRT's Window: an impossible window is ignored.
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right ||
      top > bottom)
    return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  // The old cursor could lie outside a smaller window, so it goes home; the cells keep their
  // contents.
  x_ = 1;
  y_ = 1;
  Touch();
}

void TextScreen::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > right_ - left_ + 1 || y > bottom_ - top_ + 1) return;
  x_ = x;
  y_ = y;
  Touch();
}

void TextScreen::PutRaw(uint8_t ch) {
  // Both terms are 1-based, hence the minus one: window left 10 and x 3 give column 12.
  uint8_t* cell = Cell(left_ + x_ - 1, top_ + y_ - 1);
  cell[0] = ch;
  cell[1] = attr_;
  if (x_ < right_ - left_ + 1) {
    ++x_;
  } else {
    x_ = 1;
    LineFeed();
  }
  Touch();
}

void TextScreen::LineFeed() {
  if (y_ < bottom_ - top_ + 1)
    ++y_;
  else
    ScrollUp();
}

void TextScreen::Write(uint8_t ch) {
  switch (ch) {
    case 7: return;
    case 13: x_ = 1; break;
    case 10: LineFeed(); break;
    case 8:
      if (x_ > 1) --x_;
      break;
    // PutRaw calls Touch itself.
    default: PutRaw(ch); return;
  }
  Touch();
}

void TextScreen::Write(std::string_view text) {
  for (char c : text) Write(static_cast<uint8_t>(c));
}

void TextScreen::ClearWindow() {
  for (int row = top_; row <= bottom_; ++row)
    for (int col = left_; col <= right_; ++col) {
      uint8_t* cell = Cell(col, row);
      cell[0] = ' ';
      cell[1] = attr_;
    }
  x_ = 1;
  y_ = 1;
  Touch();
}

void TextScreen::ClearToEndOfLine() {
  int row = top_ + y_ - 1;
  for (int col = left_ + x_ - 1; col <= right_; ++col) {
    uint8_t* cell = Cell(col, row);
    cell[0] = ' ';
    cell[1] = attr_;
  }
  Touch();
}

void TextScreen::InsertLine() {
  int row = top_ + y_ - 1;
  int width = (right_ - left_ + 1) * 2;
  // Runs from the bottom up so that each row is copied before it is overwritten; the window's last
  // row is lost.
  for (int r = bottom_; r > row; --r) std::memmove(Cell(left_, r), Cell(left_, r - 1), width);
  for (int col = left_; col <= right_; ++col) {
    uint8_t* cell = Cell(col, row);
    cell[0] = ' ';
    cell[1] = attr_;
  }
  Touch();
}

void TextScreen::DeleteLine() {
  int row = top_ + y_ - 1;
  int width = (right_ - left_ + 1) * 2;
  // Runs top down for the same reason. With the cursor on the last row nothing moves and that row
  // is just blanked.
  for (int r = row; r < bottom_; ++r) std::memmove(Cell(left_, r), Cell(left_, r + 1), width);
  for (int col = left_; col <= right_; ++col) {
    uint8_t* cell = Cell(col, bottom_);
    cell[0] = ' ';
    cell[1] = attr_;
  }
  Touch();
}

void TextScreen::ScrollUp() {
  int width = (right_ - left_ + 1) * 2;
  // Only the window's columns move, and the cursor stays where it is.
  for (int r = top_; r < bottom_; ++r) std::memmove(Cell(left_, r), Cell(left_, r + 1), width);
  for (int col = left_; col <= right_; ++col) {
    uint8_t* cell = Cell(col, bottom_);
    cell[0] = ' ';
    cell[1] = attr_;
  }
  Touch();
}

}  // namespace host
