/*
 * Emulates the terminal on each side of a program under test, using libvterm to interpret output
 * and hold the cells. Feed sends UTF-8 bytes straight to libvterm, while the other decodings pass
 * through FeedBbs, which converts CP437 and applies ANSI-BBS habits first. libvterm reports cursor
 * properties, bells and answers through the callbacks in Impl. Queries and checks read cells
 * through AtLocked, which turns colours into PC attributes. Public methods take mu_ themselves or
 * call others that do, and the methods named Locked, like FeedBbs, expect it to be held already.
 */
#include "tests/harness/vterminal.h"

#include <vterm.h>

#include <cstdio>
#include <ostream>
#include <sstream>

#include "tests/harness/cp437.h"

namespace harness {

// GoogleTest finds this by argument-dependent lookup and uses it when it prints a Position in a
// failure.
void PrintTo(const Position& p, std::ostream* os) { *os << "(" << p.column << "," << p.row << ")"; }

struct VTerminal::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  bool cursorVisible = true;
  bool cursorBlink = true;
  CursorShape cursorShape = CursorShape::Block;
  int bells = 0;
  std::string replies;
  std::string* capture = nullptr;  // set while a key is being encoded

  // The ANSI-BBS filter in front of libvterm on the caller's side.
  enum class BbsState { Text, Escape, Csi, Music } bbs = BbsState::Text;
  // In the Music state this holds the tune's bytes instead, without the ESC [ M or ESC [ N that
  // began it.
  std::string pending;  // the escape sequence being collected
  std::vector<std::string> music;
  // Zero-based, as libvterm counts. A restore without an earlier save goes to the top left corner.
  VTermPos savedCursor{0, 0};

  // libvterm hands over here whatever the terminal would transmit, both answers to queries and
  // encoded keys. KeyBytes sets `capture` to divert its key, so the two never mix.
  static void Output(const char* s, size_t len, void* user) {
    auto* self = static_cast<Impl*>(user);
    (self->capture ? *self->capture : self->replies).append(s, len);
  }
  static int SetTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Impl*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE: self->cursorVisible = val->boolean; break;
      case VTERM_PROP_CURSORBLINK: self->cursorBlink = val->boolean; break;
      case VTERM_PROP_CURSORSHAPE:
        self->cursorShape = val->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? CursorShape::Underline
                            : val->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? CursorShape::Bar
                                                                             : CursorShape::Block;
        break;
      default: break;
    }
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<Impl*>(user)->bells;
    return 1;
  }
};

namespace {

// ANSI numbers have red in bit 0 and blue in bit 2, PC numbers the other way round. ANSI 1 (red)
// becomes 4 and ANSI 4 (blue) becomes 1, while 0, 2, 5 and 7 read the same in both.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// ANSI colour -> PC colour. Bold lifts the eight basic foreground colours,
// as on a BBS terminal (ESC[1;34m is light blue).
int PcColour(const VTermColor& c, bool foreground, bool bold) {
  // The defaults are light grey (7) on black (0), and bold turns the foreground white (15). For
  // ESC[1;34m the index is 4, which maps to 1, plus 8 for bold gives 9. Indexes 8 to 15 are bright
  // already, so bold adds nothing. RGB colours and indexes from 16 up have no PC equivalent and
  // give -1.
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) {
    return foreground ? (bold ? 15 : 7) : 0;
  }
  if (!VTERM_COLOR_IS_INDEXED(&c)) return -1;
  int idx = c.indexed.idx;
  if (idx < 8) return kAnsiToPc[idx] + (foreground && bold ? 8 : 0);
  if (idx < 16) return kAnsiToPc[idx - 8] + 8;
  return -1;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

VTerminal::VTerminal(Decoding decoding, int columns, int rows)
    : decoding_(decoding), columns_(columns), rows_(rows), impl_(std::make_unique<Impl>()) {
  impl_->vt = vterm_new(rows, columns);
  // UTF-8 is on for every decoding, because FeedBbs has converted the caller's CP437 before
  // libvterm sees it.
  vterm_set_utf8(impl_->vt, 1);
  vterm_output_set_callback(impl_->vt, &Impl::Output, impl_.get());
  impl_->screen = vterm_obtain_screen(impl_->vt);
  impl_->state = vterm_obtain_state(impl_->vt);
  // libvterm keeps the pointer, not a copy, so the table must outlive the constructor. The entries
  // are positional and follow the order of the library's struct.
  static const VTermScreenCallbacks callbacks = {
      nullptr,             // damage
      nullptr,             // moverect
      nullptr,             // movecursor
      &Impl::SetTermProp,  // cursor visibility, blink and shape
      &Impl::Bell,
      nullptr,  // resize
      nullptr,  // sb_pushline
      nullptr,  // sb_popline
  };
  vterm_screen_set_callbacks(impl_->screen, &callbacks, impl_.get());
  // An xterm switches to its alternate screen for an ncurses program and
  // back when it ends; whatever the program leaves must survive that.
  vterm_screen_enable_altscreen(impl_->screen, 1);
  vterm_screen_reset(impl_->screen, 1);
  vterm_state_set_bold_highbright(impl_->state, 0);  // PcColour does it
}

// The screen and state objects belong to the VTerm and are freed with it.
VTerminal::~VTerminal() { vterm_free(impl_->vt); }

void VTerminal::Feed(std::string_view bytes) {
  std::lock_guard lock(mu_);
  if (decoding_ != Decoding::Utf8) {
    FeedBbs(bytes);
  } else {
    FeedLocked(bytes);
  }
}

void VTerminal::FeedLocked(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(impl_->vt, bytes.data(), bytes.size());
}

// Runs a byte-by-byte state machine whose state and collected bytes live in Impl, so a sequence
// split between two reads still works: "ESC [" at the end of one call waits in `pending`, and "2J"
// at the start of the next completes it. Output gathers in `out` and is fed in one go at the end,
// except where the cursor must be read midway.
void VTerminal::FeedBbs(std::string_view bytes) {
  using S = Impl::BbsState;
  std::string out;
  auto text = [&](uint8_t b) {
    if (b < 0x20) {
      out += static_cast<char>(b);  // control characters act as controls
    } else {
      out += Utf8(Cp437ToUnicode(b));
    }
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    switch (impl_->bbs) {
      case S::Text:
        if (b == 0x1B) {
          impl_->pending = "\x1b";
          impl_->bbs = S::Escape;
        } else if (b == 0x0C) {
          // Form feed clears the screen on a BBS terminal. The explicit home is needed because
          // ESC[2J alone leaves the cursor where it was.
          out += "\x1b[2J\x1b[H";
        } else {
          text(b);
        }
        break;
      case S::Escape:
        if (b == '[') {
          impl_->pending += '[';
          impl_->bbs = S::Csi;
        } else {
          out += "\x1b";
          impl_->bbs = S::Text;
          // If the ESC ended the previous call, i is 0 here and wraps; the loop's ++i brings it
          // back to 0, which is well defined for an unsigned type.
          --i;  // the byte after ESC is read again as text
        }
        break;
      case S::Csi:
        // Only an M or N directly after the bracket starts music. With a parameter, as in ESC[2M,
        // it stays an ordinary sequence and reaches libvterm.
        if (impl_->pending == "\x1b[" && (b == 'M' || b == 'N')) {
          impl_->pending.clear();
          impl_->bbs = S::Music;
        } else if (b >= 0x20 && b <= 0x3F) {
          // Parameter and intermediate bytes are collected; a byte from 0x40 to 0x7E ends the
          // sequence.
          impl_->pending += static_cast<char>(b);
        } else if (b >= 0x40 && b <= 0x7E) {
          impl_->pending += static_cast<char>(b);
          if (impl_->pending == "\x1b[s" || impl_->pending == "\x1b[u") {
            // ANSI.SYS saves and restores the cursor position only (an
            // xterm's ESC 7 / ESC 8 would bring the colours back, too).
            FeedLocked(out);
            // This text has just been fed so that libvterm's cursor is up to date for the save;
            // left here it would be drawn twice.
            out.clear();
            if (impl_->pending == "\x1b[s") {
              vterm_state_get_cursorpos(impl_->state, &impl_->savedCursor);
            } else {
              // Escape sequences count from 1: a saved row 4, column 9 is restored with ESC[5;10H.
              out += "\x1b[" + std::to_string(impl_->savedCursor.row + 1) + ";" +
                     std::to_string(impl_->savedCursor.col + 1) + "H";
            }
            impl_->pending.clear();
            impl_->bbs = S::Text;
            break;
          }
          out += impl_->pending;
          // ANSI.SYS homes after a clear
          if (impl_->pending == "\x1b[2J" && decoding_ == Decoding::Cp437Bbs) out += "\x1b[H";
          impl_->pending.clear();
          impl_->bbs = S::Text;
        } else if (b < 0x20 && b != 0x1B) {
          out += static_cast<char>(b);  // a control inside a sequence acts at once
        } else {
          // An ESC, DEL or high byte cannot continue the sequence. What was collected goes out
          // unfinished and the byte is read again as text, so an ESC here starts a new sequence.
          out += impl_->pending;
          impl_->pending.clear();
          impl_->bbs = S::Text;
          --i;
        }
        break;
      case S::Music:
        // SO (0x0E) ends the tune, and only the bytes between the introducer and it are stored.
        // Nothing of the tune reaches the screen.
        if (b == 0x0E) {
          impl_->music.push_back(impl_->pending);
          impl_->pending.clear();
          impl_->bbs = S::Text;
        } else if (impl_->pending.size() >= 1024) {
          // Not music after all: show what was held back.
          impl_->bbs = S::Text;
          std::string held = impl_->pending;
          impl_->pending.clear();
          for (char c : held) text(static_cast<uint8_t>(c));
          --i;
        } else {
          impl_->pending += static_cast<char>(b);
        }
        break;
    }
  }
  FeedLocked(out);
}

void VTerminal::SetNewlineMode(bool on) {
  std::lock_guard lock(mu_);
  // Switches whether a line feed also returns the carriage. It goes around FeedBbs, so a
  // half-collected caller's sequence in `pending` is not disturbed.
  FeedLocked(on ? "\x1b[20h" : "\x1b[20l");
}

Cell VTerminal::At(int column, int row) const {
  std::lock_guard lock(mu_);
  return AtLocked(column, row);
}

// Needs mu_ held. Outside the screen it returns a cell with empty text and -1 for the colours,
// which a comparison with real content does not match, so callers need no range check of their
// own.
Cell VTerminal::AtLocked(int column, int row) const {
  Cell cell;
  if (column < 1 || column > columns_ || row < 1 || row > rows_) {
    cell.fg = cell.bg = cell.attribute = -1;
    cell.text = "";
    cell.ch = 0;
    cell.cp437 = -1;
    return cell;
  }
  VTermScreenCell vc{};
  vterm_screen_get_cell(impl_->screen, VTermPos{row - 1, column - 1}, &vc);
  // A zero first character marks an erased or never written cell, which reads as a space.
  cell.ch = vc.chars[0] == 0 ? U' ' : static_cast<char32_t>(vc.chars[0]);
  cell.text.clear();
  if (vc.chars[0] == 0) {
    cell.text = " ";
  } else {
    // A cell can hold a base character followed by combining marks. `text` gets them all, but `ch`
    // only the first.
    for (int k = 0; k < VTERM_MAX_CHARS_PER_CELL && vc.chars[k] != 0; ++k)
      cell.text += Utf8(vc.chars[k]);
  }
  cell.cp437 = UnicodeToCp437(cell.ch);
  cell.bold = vc.attrs.bold;
  cell.blink = vc.attrs.blink;
  cell.reverse = vc.attrs.reverse;
  cell.underline = vc.attrs.underline != 0;
  int fg = PcColour(vc.fg, true, cell.bold);
  int bg = PcColour(vc.bg, false, false);
  // The swap comes after the bold lift, so bold reverse on default colours turns 15 on 0 into 0 on
  // 15.
  if (cell.reverse) std::swap(fg, bg);
  cell.fg = fg;
  cell.bg = bg;
  // Packs the PC text attribute: foreground in bits 0-3, background in bits 4-6, blink in bit 7.
  // Blinking yellow (14) on blue (1) gives 0x0E + 0x10 + 0x80 = 0x9E. A bright background loses
  // its top bit here, though cell.bg keeps it.
  cell.attribute = (fg < 0 || bg < 0) ? -1 : (fg | ((bg & 7) << 4) | (cell.blink ? 0x80 : 0));
  return cell;
}

std::string VTerminal::Row(int row) const { return Text(1, row, columns_); }

std::string VTerminal::RowTrimmed(int row) const { return TrimRight(Row(row)); }

std::string VTerminal::RowCp437(int row) const {
  std::lock_guard lock(mu_);
  std::string out;
  for (int c = 1; c <= columns_; ++c) {
    int b = AtLocked(c, row).cp437;
    // One byte per column, so offsets in the result match columns; a character without a CP437
    // code shows as '?'.
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

std::string VTerminal::Text(int column, int row, int length) const {
  std::lock_guard lock(mu_);
  std::string out;
  // Stops at the right edge instead of wrapping, so the result may cover fewer cells than
  // `length`.
  for (int c = column; c < column + length && c <= columns_; ++c) out += AtLocked(c, row).text;
  return out;
}

Position VTerminal::Cursor() const {
  std::lock_guard lock(mu_);
  VTermPos pos;
  vterm_state_get_cursorpos(impl_->state, &pos);
  return Position{pos.col + 1, pos.row + 1};
}

bool VTerminal::CursorVisible() const {
  std::lock_guard lock(mu_);
  return impl_->cursorVisible;
}

bool VTerminal::CursorBlinking() const {
  std::lock_guard lock(mu_);
  return impl_->cursorBlink;
}

CursorShape VTerminal::GetCursorShape() const {
  std::lock_guard lock(mu_);
  return impl_->cursorShape;
}

int VTerminal::Bells() const {
  std::lock_guard lock(mu_);
  return impl_->bells;
}

std::vector<std::string> VTerminal::MusicSequences() const {
  std::lock_guard lock(mu_);
  return impl_->music;
}

bool VTerminal::HasTextAtLocked(const std::u32string& text, int column, int row) const {
  if (row < 1 || row > rows_ || column < 1) return false;
  // The whole text must fit in the row: on 80 columns, 11 characters fit from column 70 (70 + 11 -
  // 1 = 80) but not from 71. Each code point is compared with one cell.
  if (column + static_cast<int>(text.size()) - 1 > columns_) return false;
  for (size_t k = 0; k < text.size(); ++k) {
    if (AtLocked(column + static_cast<int>(k), row).ch != text[k]) return false;
  }
  return true;
}

bool VTerminal::HasTextAt(std::string_view text, int column, int row) const {
  auto want = DecodeUtf8(text);
  std::lock_guard lock(mu_);
  return HasTextAtLocked(want, column, row);
}

// Returns the first match, going row by row from the top and left to right. Text that continues on
// the next row is not found, and an empty text matches at (1,1).
std::optional<Position> VTerminal::Find(std::string_view text) const {
  auto want = DecodeUtf8(text);
  std::lock_guard lock(mu_);
  for (int r = 1; r <= rows_; ++r) {
    for (int c = 1; c + static_cast<int>(want.size()) - 1 <= columns_; ++c) {
      if (HasTextAtLocked(want, c, r)) return Position{c, r};
    }
  }
  return std::nullopt;
}

::testing::AssertionResult VTerminal::ShowsAt(std::string_view text, int column, int row) const {
  // The check and each part of the message lock separately. If output arrives in between, the
  // snapshot can be newer than the screen that failed.
  if (HasTextAt(text, column, row)) return ::testing::AssertionSuccess();
  auto r = ::testing::AssertionFailure();
  r << "expected \"" << text << "\" at (" << column << "," << row << "), found \""
    << Text(column, row, static_cast<int>(DecodeUtf8(text).size())) << "\"";
  if (auto p = Find(text)) r << " (it is at (" << p->column << "," << p->row << "))";
  return r << "\n" << Snapshot();
}

::testing::AssertionResult VTerminal::ShowsAtCp437(std::string_view bytes, int column,
                                                   int row) const {
  return ShowsAt(Cp437ToUtf8(bytes), column, row);
}

::testing::AssertionResult VTerminal::Shows(std::string_view text) const {
  if (Find(text)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected \"" << text << "\" on the screen\n"
                                       << Snapshot();
}

::testing::AssertionResult VTerminal::RowIs(int row, std::string_view text) const {
  // Trailing spaces are dropped on both sides, so the expected text need not be padded to the full
  // width.
  std::string have = RowTrimmed(row);
  std::string want = TrimRight(std::string(text));
  if (have == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << row << " is\n  \"" << have << "\"\nexpected\n  \"" << want << "\"\n"
         << Snapshot();
}

::testing::AssertionResult VTerminal::ColoursAre(int column, int row, int length, int fg,
                                                 int bg) const {
  // Stops at the first wrong cell. A range running past the edge meets -1 colours there and fails,
  // while a length of 0 succeeds.
  for (int c = column; c < column + length; ++c) {
    Cell cell = At(c, row);
    if (cell.fg != fg || cell.bg != bg) {
      return ::testing::AssertionFailure()
             << "cell (" << c << "," << row << ") \"" << cell.text << "\" is colour " << cell.fg
             << " on " << cell.bg << ", expected " << fg << " on " << bg << "\n"
             << Snapshot() << AttributeSnapshot();
    }
  }
  return ::testing::AssertionSuccess();
}

std::string VTerminal::SnapshotLocked() const {
  std::ostringstream os;
  VTermPos pos;
  vterm_state_get_cursorpos(impl_->state, &pos);
  os << "   +" << std::string(static_cast<size_t>(columns_), '-') << "+ cursor (" << pos.col + 1
     << "," << pos.row + 1 << ")" << (impl_->cursorVisible ? "" : " hidden") << "\n";
  for (int r = 1; r <= rows_; ++r) {
    char num[16];
    std::snprintf(num, sizeof num, "%2d", r);
    os << num << " |";
    for (int c = 1; c <= columns_; ++c) os << AtLocked(c, r).text;
    os << "|\n";
  }
  os << "   +" << std::string(static_cast<size_t>(columns_), '-') << "+\n";
  return os.str();
}

std::string VTerminal::Snapshot() const {
  std::lock_guard lock(mu_);
  return SnapshotLocked();
}

std::string VTerminal::AttributeSnapshot() const {
  std::lock_guard lock(mu_);
  std::ostringstream os;
  for (int r = 1; r <= rows_; ++r) {
    char num[16];
    std::snprintf(num, sizeof num, "%2d ", r);
    os << num;
    for (int c = 1; c <= columns_; ++c) {
      int a = AtLocked(c, r).attribute;
      char hex[8];
      // Each cell is two hex digits, background and blink first: 1E is yellow on blue. A cell
      // without a PC attribute shows as "--".
      std::snprintf(hex, sizeof hex, "%02X", a & 0xFF);
      os << (a < 0 ? "--" : hex);
    }
    os << "\n";
  }
  return os.str();
}

std::string VTerminal::KeyBytes(Key key) const {
  std::lock_guard lock(mu_);
  // Keys missing from this short list, such as the function keys, fall through to libvterm's
  // encoding below.
  if (decoding_ != Decoding::Utf8) {
    // What a BBS caller's terminal sends, whatever modes the door set.
    switch (key) {
      case Key::Enter: return "\r";
      case Key::Backspace: return "\x08";
      case Key::Up: return "\x1b[A";
      case Key::Down: return "\x1b[B";
      case Key::Right: return "\x1b[C";
      case Key::Left: return "\x1b[D";
      case Key::Home: return "\x1b[H";
      case Key::End: return "\x1b[F";
      default: break;
    }
  }
  VTermKey vk = VTERM_KEY_NONE;
  switch (key) {
    case Key::F1:
    case Key::F2:
    case Key::F3:
    case Key::F4:
    case Key::F5:
    case Key::F6:
    case Key::F7:
    case Key::F8:
    case Key::F9:
    case Key::F10:
      // Relies on F1 to F10 being consecutive in Key: F3 gives 1 + 2 = 3.
      vk = static_cast<VTermKey>(
          VTERM_KEY_FUNCTION(1 + static_cast<int>(key) - static_cast<int>(Key::F1)));
      break;
    case Key::Up: vk = VTERM_KEY_UP; break;
    case Key::Down: vk = VTERM_KEY_DOWN; break;
    case Key::Left: vk = VTERM_KEY_LEFT; break;
    case Key::Right: vk = VTERM_KEY_RIGHT; break;
    case Key::Home: vk = VTERM_KEY_HOME; break;
    case Key::End: vk = VTERM_KEY_END; break;
    case Key::PgUp: vk = VTERM_KEY_PAGEUP; break;
    case Key::PgDn: vk = VTERM_KEY_PAGEDOWN; break;
    case Key::Ins: vk = VTERM_KEY_INS; break;
    case Key::Del: vk = VTERM_KEY_DEL; break;
    case Key::Esc: vk = VTERM_KEY_ESCAPE; break;
    case Key::Enter: vk = VTERM_KEY_ENTER; break;
    case Key::Backspace: vk = VTERM_KEY_BACKSPACE; break;
    case Key::Tab: vk = VTERM_KEY_TAB; break;
  }
  std::string out;
  // libvterm encodes by the modes the program has set, so Up is ESC O A under application cursor
  // keys and ESC [ A otherwise. The pointer must be reset before `out` goes away, or later answers
  // would be appended to a dead string.
  impl_->capture = &out;
  vterm_keyboard_key(impl_->vt, vk, VTERM_MOD_NONE);
  impl_->capture = nullptr;
  return out;
}

std::string VTerminal::TakeReplies() {
  std::lock_guard lock(mu_);
  std::string out;
  // Swapping empties the store, so each answer is handed out once.
  out.swap(impl_->replies);
  return out;
}

::testing::AssertionResult SameCells(const VTerminal& a, const VTerminal& b, int firstRow,
                                     int lastRow, bool compareColours) {
  std::ostringstream diffs;
  int count = 0;
  // Screens of different widths are compared over the columns they share.
  int columns = std::min(a.Columns(), b.Columns());
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int c = 1; c <= columns; ++c) {
      Cell x = a.At(c, r);
      Cell y = b.At(c, r);
      bool same = x.ch == y.ch && (!compareColours || x.attribute == y.attribute);
      // The counter advances for each differing cell, but only the first 20 are listed, which
      // keeps the message readable when whole screens differ.
      if (!same && count++ < 20) {
        diffs << "  (" << c << "," << r << "): \"" << x.text << "\" attr " << x.attribute
              << " vs \"" << y.text << "\" attr " << y.attribute << "\n";
      }
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << count << " cells differ in rows " << firstRow << "-" << lastRow << ":\n"
         << diffs.str() << "first:\n"
         << a.Snapshot() << "second:\n"
         << b.Snapshot();
}

}  // namespace harness
