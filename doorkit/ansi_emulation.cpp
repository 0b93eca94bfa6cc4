/*
 * Interprets the outgoing character stream and draws it on the local text screen. EmulateChar is
 * the state machine: plain characters go straight to the screen, while those after ESC [ gather in
 * EscBuffer_ until a final character makes RunSequence act on them. Cursor moves are done there,
 * colours go on to ColorSequence, and music goes to the player. Bold_, Blink_ and CurrentFg_ last
 * from one sequence to the next, so the order in which characters arrive decides the colours.
 */
#include "doorkit/ansi_emulation.h"

#include "common/text.h"
#include "doorkit/ansi_music.h"

namespace doorkit {

namespace {

// Indexed by ANSI colour number. ANSI and the PC attribute swap the red and blue bits, so ANSI 1
// (red) is PC 4; the bright table is the same plus 8.
constexpr int AnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int AnsiToPcBright[8] = {8, 12, 10, 14, 9, 13, 11, 15};

bool IsFinal(uint8_t c) {
  switch (c) {
    case 14:
    case 'A':
    case 'B':
    case 'C':
    case 'D':
    case 'H':
    case 'J':
    case 'K':
    case 'f':
    case 'k':
    case 'm':
    case 's':
    case 'u': return true;
    default: return false;
  }
}

}  // namespace

AnsiEmulation::AnsiEmulation(host::TextScreen& screen, AnsiMusic* music)
    : screen_(screen), music_(music) {}

// CurrentFg_, the saved cursor position and the screen's attribute are left as they are.
void AnsiEmulation::Reset() {
  InEscape_ = false;
  AfterEsc_ = false;
  Bold_ = false;
  Blink_ = false;
  EscBuffer_.clear();
}

void AnsiEmulation::EmulateText(std::string_view text) {
  for (char c : text) EmulateChar(static_cast<uint8_t>(c));
}

void AnsiEmulation::EmulateChar(uint8_t c) {
  // Form feed, tab and ESC act the same whether or not a sequence is being
  // collected; they never enter the buffer.
  if (c == 12) {
    screen_.ClearWindow();
    return;
  }
  if (c == 9) {
    // Stops at 8, 16, ... 80: a tab at column 8 writes eight spaces. The
    // count bound keeps a window narrower than 8 columns from looping.
    int written = 0;
    do {
      screen_.PutRaw(' ');
    } while (screen_.CursorX() % 8 != 0 && ++written < host::kScreenColumns);
    return;
  }
  if (c == 27) {
    InEscape_ = true;
    AfterEsc_ = true;
    return;
  }
  if (!InEscape_) {
    if (c == 13 || c == 10 || c == 8)
      screen_.Write(c);
    else
      screen_.PutRaw(c);  // control characters show as their CP437 glyphs
    return;
  }
  if (AfterEsc_ && c != '[') {
    // A lone ESC: shown as its glyph, the character after it is dropped.
    InEscape_ = false;
    AfterEsc_ = false;
    Bold_ = false;
    Blink_ = false;
    EscBuffer_.clear();
    screen_.PutRaw(27);
    return;
  }
  AfterEsc_ = false;
  // A full buffer drops further characters, but a final one still ends the sequence. RunSequence
  // then finds some other character at the end of the buffer.
  if (EscBuffer_.size() < kEscBufferSize) EscBuffer_.push_back(static_cast<char>(c));
  if (c == 13) {
    InEscape_ = false;
    EscBuffer_.clear();
    return;
  }
  if (IsFinal(c)) {
    InEscape_ = false;
    RunSequence();
    EscBuffer_.clear();
  }
}

// A number is one or two digits; a third digit starts the next number.
int AnsiEmulation::NumberAt(size_t pos, int* digits) const {
  *digits = 0;
  // Positions count from 1, so `pos` is at index pos - 1. In "[12;5H" position 2 gives 12 with two
  // digits.
  if (pos < 1 || pos > EscBuffer_.size()) return 0;
  uint8_t first = static_cast<uint8_t>(EscBuffer_[pos - 1]);
  if (!common::IsDigit(first)) return 0;
  *digits = 1;
  int value = first - '0';
  if (pos + 1 <= EscBuffer_.size()) {
    uint8_t second = static_cast<uint8_t>(EscBuffer_[pos]);
    if (common::IsDigit(second)) {
      *digits = 2;
      value = value * 10 + (second - '0');
    }
  }
  return value;
}

void AnsiEmulation::RunSequence() {
  // The buffer is never empty here, since EmulateChar has stored at least the "[".
  const uint8_t final = static_cast<uint8_t>(EscBuffer_.back());
  int digits = 0;
  int n = NumberAt(2, &digits);
  // Only a missing number becomes 1; a written 0 stays 0.
  if (digits == 0) n = 1;
  const int x = screen_.CursorX();
  const int y = screen_.CursorY();
  switch (final) {
    case 'A':
      // A move that would leave the screen is ignored, not shortened: from row 3, ESC[5A leaves
      // the cursor in row 3. The other three directions work the same way.
      if (y - n >= 1) screen_.GotoXY(x, y - n);
      break;
    case 'B':
      if (y + n <= host::kScreenRows) screen_.GotoXY(x, y + n);
      break;
    case 'C':
      if (x + n <= host::kScreenColumns) screen_.GotoXY(x + n, y);
      break;
    case 'D':
      if (x - n >= 1) screen_.GotoXY(x - n, y);
      break;
    case 'H':
    case 'f': {
      const int row = n;
      // Skips the "[", the row's digits and the separator. For "[12;5H" that is 3 + 2 = 5, where
      // the column starts; for "[H" it lies past the end, and both values become 1.
      const size_t columnPos = 3 + static_cast<size_t>(digits);
      int columnDigits = 0;
      int column = 0;
      if (columnPos < EscBuffer_.size()) column = NumberAt(columnPos, &columnDigits);
      if (columnDigits == 0) column = 1;
      screen_.GotoXY(column, row);
      break;
    }
    case 'J':
    case 'm': ColorSequence(); break;
    case 'K':
    case 'k': screen_.ClearToEndOfLine(); break;
    case 's':
      SavedColumn_ = x;
      SavedRow_ = y;
      break;
    case 'u':
      screen_.GotoXY(SavedColumn_, SavedRow_);  // (0, 0) before any save: ignored
      break;
    case 14:
      // Leaves out the first two characters and the closing Ctrl-N, so "[MT120" plus Ctrl-N plays
      // "T120".
      if (music_ != nullptr && EscBuffer_.size() > 3)
        music_->PlayMusic(std::string_view(EscBuffer_).substr(2, EscBuffer_.size() - 3));
      break;
    default:
      // Only an overflowed sequence, whose final character was lost.
      screen_.Write(EscBuffer_);
      screen_.Write("\r\n");
      break;
  }
}

void AnsiEmulation::SetColor(int c) {
  uint8_t attr = screen_.Attribute();
  // Keeps the background bits. Callers add 128 for blinking: 140 gives colour 12 with the blink
  // bit, and a value below 16 turns blinking off.
  attr = static_cast<uint8_t>((attr & 0x70) | (c & 0x0F) | (c >= 16 ? 0x80 : 0));
  screen_.SetAttribute(attr);
}

void AnsiEmulation::SetBackground(int b) {
  uint8_t attr = screen_.Attribute();
  attr = static_cast<uint8_t>((attr & 0x8F) | ((b & 7) << 4));
  screen_.SetAttribute(attr);
}

void AnsiEmulation::ApplyParameter(int n) {
  if (n == 0) {
    AttrTouched_ = true;
    Bold_ = false;
    ResetSeen_ = true;
  } else if (n == 1) {
    // AttrTouched_ stays unset on purpose: ColorSequence brightens the current colour when nothing
    // else touched the attribute.
    Bold_ = true;
  } else if (n == 2) {
    screen_.ClearWindow();
    AttrTouched_ = true;
  } else if (n == 5) {
    Blink_ = true;
    AttrTouched_ = true;
  } else if (n >= 30 && n <= 37) {
    AttrTouched_ = true;
    FgGiven_ = true;
    CurrentFg_ = n - 30;
    // Uses the bold and blink known so far, so "1;31" sets bright red, 12.
    SetColor((Bold_ ? AnsiToPcBright : AnsiToPc)[CurrentFg_] + (Blink_ ? 128 : 0));
  } else if (n >= 40 && n <= 47) {
    AttrTouched_ = true;
    SetBackground(AnsiToPc[n - 40]);
    BgGiven_ = true;
  }
}

void AnsiEmulation::ColorSequence() {
  if (EscBuffer_ == "[0m") Blink_ = false;  // a 0 inside a longer sequence keeps blinking
  const size_t end = EscBuffer_.size();     // the final character is at `end`
  size_t pos = 2;
  while (pos < end) {
    int digits = 0;
    int n = NumberAt(pos, &digits);
    if (digits == 0) {
      ++pos;
      continue;
    }
    ApplyParameter(n);
    pos += static_cast<size_t>(digits);
  }
  // A reset waits until the parameters are read, because it defaults only the colours the sequence
  // did not give. ESC[0;44m ends as light grey on blue, ESC[0;1;31m as bright red on black.
  if (ResetSeen_) {
    if (!FgGiven_ && !BgGiven_) {
      SetColor(7);
      SetBackground(0);
      CurrentFg_ = 7;
    }
    if (BgGiven_ && !FgGiven_) {
      SetColor(7);
      CurrentFg_ = 7;
    }
    const int cur = CurrentFg_ & 7;
    if (Bold_ && !BgGiven_) SetColor(AnsiToPcBright[cur]);
    if (Blink_ && !FgGiven_) SetColor(AnsiToPc[cur] + 128);
    if (Blink_ && Bold_ && !FgGiven_) SetColor(AnsiToPcBright[cur] + 128);
    if (FgGiven_ && !BgGiven_) SetBackground(0);
  }
  // ESC[1m, ESC[m and ESC[J brighten the current colour this way.
  if (!AttrTouched_) SetColor(AnsiToPcBright[CurrentFg_ & 7]);
  if (Bold_ && !FgGiven_) SetColor(AnsiToPcBright[CurrentFg_ & 7]);
  // These four flags describe a single sequence and must be clear before the next one.
  ResetSeen_ = false;
  AttrTouched_ = false;
  FgGiven_ = false;
  BgGiven_ = false;
}

}  // namespace doorkit
