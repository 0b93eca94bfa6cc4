#include "host/caller_charset.h"

#include "host/cp437.h"

namespace host {

std::optional<Charset> ParseCharset(std::string_view name) {
  std::string lower;
  for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (lower == "cp437") return Charset::Cp437;
  if (lower == "utf8" || lower == "utf-8") return Charset::Utf8;
  if (lower == "auto") return Charset::Auto;
  return std::nullopt;
}

namespace {
// The codes a caller's terminal acts on; every other low code is a glyph.
bool IsControl(uint8_t ch) {
  switch (ch) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case 27:
    case 127: return true;
    default: return false;
  }
}
// A sequence longer than this is no sequence the door sends.
constexpr size_t kMostParameters = 32;
constexpr uint8_t kMusicEnd = 14;  // Ctrl-N ends ANSI music
}  // namespace

void CallerOutput::Glyph(uint8_t ch, std::string& out) {
  if (utf8_ && (ch >= 0x80 || (ch < 0x20 && !IsControl(ch))))
    AppendUtf8(Cp437ToUnicode(ch), out);
  else
    out.push_back(static_cast<char>(ch));
}

void CallerOutput::Put(uint8_t ch, std::string& out) {
  switch (state_) {
    case State::Text:
      if (ch == 27) state_ = State::Escape;
      Glyph(ch, out);
      return;
    case State::Escape:
      if (ch == '[') {
        state_ = State::Csi;
        parameters_.clear();
        out.push_back('[');
        return;
      }
      state_ = State::Text;
      Glyph(ch, out);
      return;
    case State::Csi:
      if (ch >= 0x20 && ch <= 0x3F && parameters_.size() < kMostParameters) {
        parameters_.push_back(static_cast<char>(ch));
        out.push_back(static_cast<char>(ch));
        return;
      }
      if (ch >= 0x40 && ch <= 0x7E) {
        out.push_back(static_cast<char>(ch));
        state_ = State::Text;
        if (parameters_.empty() && (ch == 'M' || ch == 'N')) state_ = State::Music;
        if (ch == 'J' && parameters_ == "2") out += "\x1b[H";
        return;
      }
      // Broken off: the byte is text (or starts a new sequence).
      state_ = State::Text;
      Put(ch, out);
      return;
    case State::Music:
      // Notes and their control end pass as they are.
      if (ch == kMusicEnd || ch == 27) state_ = ch == 27 ? State::Escape : State::Text;
      if (ch >= 0x80)
        Glyph(ch, out);
      else
        out.push_back(static_cast<char>(ch));
      return;
  }
}

void Utf8Input::Put(uint8_t byte, std::string& out) {
  if (missing_ > 0 && (byte & 0xC0) == 0x80) {
    codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
    if (--missing_ > 0) return;
    // Overlong forms and surrogates are malformed.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint_ < kLeast[length_] || (codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF)) return;
    int ch = UnicodeToCp437(codePoint_);
    if (ch >= 0x80) out.push_back(static_cast<char>(ch));
    return;
  }
  missing_ = 0;  // a sequence cut short is dropped
  if (byte < 0x80) {
    out.push_back(static_cast<char>(byte));
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    codePoint_ = byte & 0x1F;
    length_ = 2;
    missing_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    codePoint_ = byte & 0x0F;
    length_ = 3;
    missing_ = 2;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    codePoint_ = byte & 0x07;
    length_ = 4;
    missing_ = 3;
  }
}

}  // namespace host
