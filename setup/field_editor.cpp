/*
 * Edits text or a number at the cursor, one key at a time, until Enter. EditField keeps the text
 * and a cursor offset and writes cells straight into video memory through Field, which lets it
 * change the middle of the text. EditNumber works only at the end of its digits and uses the
 * screen's own output. In both, a 0 from the keyboard announces an extended key whose second byte
 * must be read as well.
 */
#include "setup/field_editor.h"

#include <algorithm>

#include "common/text.h"

namespace setup {

namespace {

constexpr uint8_t kBackspace = 8, kEnter = 13, kCtrlY = 25, kEsc = 27;

// The field sits on one row. Cells are written in place, never past the window's right edge, so a
// field that reaches the edge neither wraps nor scrolls.
struct Field {
  host::TextScreen& screen;
  int start;
  int row;
  size_t offset = 0;  // of the cursor, kept here: it may stand past the edge
  void Goto(size_t to) {
    offset = to;
    screen.GotoXY(start + static_cast<int>(to), row);
  }
  // Turns a window position into a screen cell. In a window whose left edge is 5, start 1 and `at`
  // 2 give column 7.
  void Put(size_t at, uint8_t ch) {
    int column = screen.WindowLeft() - 1 + start + static_cast<int>(at);
    int line = screen.WindowTop() - 1 + row;
    if (column > screen.WindowRight() || line > screen.WindowBottom()) return;
    size_t cell = static_cast<size_t>(((line - 1) * host::kScreenColumns + column - 1) * 2);
    screen.Video()[cell] = ch;
    screen.Video()[cell + 1] = screen.Attribute();
    screen.Touch();
  }
  void Blank(size_t width) {
    for (size_t i = 0; i < width; ++i) Put(i, ' ');
  }
  // Redraws from `from` to the end, as an insertion or deletion shifts all that follows. The
  // trailing blank wipes the cell that a text shortened by one leaves behind.
  void Draw(const std::string& text, size_t from, bool trailingBlank) {
    for (size_t i = from; i < text.size(); ++i) Put(i, static_cast<uint8_t>(text[i]));
    if (trailingBlank) Put(text.size(), ' ');
  }
};

void ShapeForMode(Keyboard& keys, host::TextScreen& screen) {
  if (keys.InsertMode())
    InsertCursor(screen);
  else
    OvertypeCursor(screen);
}

}  // namespace

// Only the distance counts: 4 to 5 gives an underline for insert mode, 1 to 5 a block for
// overtype, 14 to 0 hides the cursor.
void SetCursorLines(host::TextScreen& screen, int start, int end) {
  if (start > end)
    screen.SetCursor(host::CursorShape::Hidden);
  else if (end - start >= 2)
    screen.SetCursor(host::CursorShape::Block);
  else
    screen.SetCursor(host::CursorShape::Underline);
}

std::string EditField(Keyboard& keys, host::TextScreen& screen, int maxLength,
                      std::string_view initial) {
  size_t max = static_cast<size_t>(std::clamp(maxLength, 0, static_cast<int>(common::kMaxText)));
  ShapeForMode(keys, screen);
  Field field{screen, screen.CursorX(), screen.CursorY()};
  field.Blank(max);
  // From here on the text never exceeds max, and the offset stays between 0 and the text's length,
  // the end being where new characters are appended.
  std::string text(initial.substr(0, max));
  field.Draw(text, 0, false);
  field.Goto(text.size());

  for (;;) {
    uint8_t c = keys.ReadKey();
    if (c == kEnter) break;
    size_t offset = field.offset;
    if (c == kBackspace) {
      if (!text.empty() && offset >= 1) {
        text.erase(offset - 1, 1);
        field.Draw(text, offset - 1, true);
        field.Goto(offset - 1);
      }
    } else if (c == kCtrlY) {
      text.clear();
      field.Blank(max);
      field.Goto(0);
    } else if (c >= 32) {
      bool insert = keys.InsertMode();
      bool inside = offset < text.size();
      // A full field still takes overtyping inside the text. With max 3, "abc" and the cursor on
      // "b", X gives "aXc" in overtype mode and is dropped in insert mode.
      if (text.size() < max || (!insert && inside)) {
        if (inside && insert)
          text.insert(offset, 1, static_cast<char>(c));
        else if (inside)
          text[offset] = static_cast<char>(c);
        else
          text.push_back(static_cast<char>(c));
        field.Draw(text, offset, false);
        field.Goto(offset + 1);
      }
    } else if (c == 0) {
      switch (keys.ReadKey()) {
        case host::scan::Home: field.Goto(0); break;
        case host::scan::End: field.Goto(text.size()); break;
        case host::scan::Insert: ShapeForMode(keys, screen); break;
        case host::scan::Delete:
          if (offset < text.size()) {
            text.erase(offset, 1);
            // The test for 0 keeps the unsigned offset - 1 from wrapping round to a huge index.
            field.Draw(text, offset == 0 ? 0 : offset - 1, true);
            field.Goto(offset);
          }
          break;
        case host::scan::Left:
          if (offset > 0) field.Goto(offset - 1);
          break;
        case host::scan::Right:
          if (offset < max && offset < text.size()) field.Goto(offset + 1);
          break;
        default: break;
      }
    }
    // Other control codes (Esc among them) are not entered.
  }
  screen.Write("\r\n");
  return text;
}

// `initial` is not checked against maxValue: Enter pressed at once returns it as it stands, so the
// caller has to limit it.
int32_t EditNumber(Keyboard& keys, host::TextScreen& screen, int32_t maxValue, int32_t initial) {
  // The number is typed at a visible cursor; the caller hides it afterwards.
  ShowCursor(screen);
  std::string text = common::NumberToText(initial);
  screen.Write(text);
  for (;;) {
    uint8_t c = keys.ReadKey();
    if (c == kEnter) break;
    if (c == kBackspace) {
      // With no digits left, Backspace must not move, or it would wipe what stands before the
      // number.
      if (!text.empty()) {
        screen.GotoXY(screen.CursorX() - 1, screen.CursorY());
        screen.PutRaw(' ');
        screen.GotoXY(screen.CursorX() - 1, screen.CursorY());
        text.pop_back();
      }
    } else if (c == kCtrlY) {
      int back = static_cast<int>(text.size());
      // The cursor stands right after the last digit, so going back by the text's length finds the
      // first one.
      int x = screen.CursorX() - back;
      screen.GotoXY(x, screen.CursorY());
      for (int i = 0; i < back; ++i) screen.PutRaw(' ');
      screen.GotoXY(x, screen.CursorY());
      text.clear();
    } else if (c == kEsc) {
      text.clear();
      break;
    } else if (c == 0) {
      // Discards the scan code, which could otherwise pass for a digit.
      keys.ReadKey();
    } else if (c >= '0' && c <= '9' && !(text == "0" && c == '0') &&
               common::TextToLong(text + static_cast<char>(c)) <= maxValue &&
               common::TextToLong(text + static_cast<char>(c)) >= 0) {
      // The digit is tried before it is added: with maxValue 64, a 4 after "6" is taken, while a 5
      // would make 65 and is ignored. A second 0 after a lone "0" is ignored too.
      text.push_back(static_cast<char>(c));
      screen.PutRaw(c);
    }
  }
  // -1 cannot be mistaken for a typed 0.
  return text.empty() ? -1 : common::TextToLong(text);
}

}  // namespace setup
