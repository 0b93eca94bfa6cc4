#include "host/key_decoder.h"

#include "host/cp437.h"

namespace host {
namespace {

constexpr uint8_t kEsc = 27;
constexpr size_t kLongestSequence = 16;  // anything longer is noise, not a key

KeyWord Extended(uint8_t code) { return MakeKey(0, code); }

// Scan codes of the US keyboard for the printable ASCII characters 32..126.
constexpr uint8_t kPrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  //  !"#$%&'()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 0-9:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // @A-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // P-Z[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // `a-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,  // p-z{|}~
};

// ESC [ n ~ (VT220 and xterm editing and function keys).
KeyWord TildeKey(int n) {
  switch (n) {
    case 1:
    case 7: return Extended(scan::Home);
    case 2: return Extended(scan::Insert);
    case 3: return Extended(scan::Delete);
    case 4:
    case 8: return Extended(scan::End);
    case 5: return Extended(scan::PgUp);
    case 6: return Extended(scan::PgDn);
    case 11: return Extended(scan::F1);
    case 12: return Extended(scan::F2);
    case 13: return Extended(scan::F3);
    case 14: return Extended(scan::F4);
    case 15: return Extended(scan::F5);
    case 17: return Extended(scan::F6);
    case 18: return Extended(scan::F7);
    case 19: return Extended(scan::F8);
    case 20: return Extended(scan::F9);
    case 21: return Extended(scan::F10);
    case 23: return Extended(133);  // F11
    case 24: return Extended(134);  // F12
    default: return 0;
  }
}

// The final letter of ESC [ ... x or ESC O x.
KeyWord LetterKey(uint8_t letter) {
  switch (letter) {
    case 'A': return Extended(scan::Up);
    case 'B': return Extended(scan::Down);
    case 'C': return Extended(scan::Right);
    case 'D': return Extended(scan::Left);
    case 'H': return Extended(scan::Home);
    case 'F': return Extended(scan::End);
    case 'P': return Extended(scan::F1);
    case 'Q': return Extended(scan::F2);
    case 'R': return Extended(scan::F3);
    case 'S': return Extended(scan::F4);
    case 'Z': return Extended(15);  // Shift-Tab
    default: return 0;
  }
}

// ESC O x from the keypad in application mode.
KeyWord KeypadKey(uint8_t letter) {
  if (letter == 'M') return CharKey('\r');
  if (letter == 'X') return CharKey('=');
  if (letter >= 'j' && letter <= 'y')
    return CharKey(static_cast<uint8_t>("*+,-./0123456789"[letter - 'j']));
  return LetterKey(letter);
}

}  // namespace

KeyWord CharKey(uint8_t ch) {
  switch (ch) {
    case 0: return MakeKey(0, 3);  // Ctrl-@, an extended key on the PC
    case 8:
    case 127: return MakeKey(8, 0x0E);  // terminals send DEL for Backspace
    case 9: return MakeKey(9, 0x0F);
    case 13: return MakeKey(13, 0x1C);
    case 27: return MakeKey(27, 0x01);
    default: break;
  }
  if (ch >= 1 && ch <= 26) return MakeKey(ch, kPrintableScan['a' - 32 + ch - 1]);  // Ctrl-letter
  if (ch >= 32 && ch <= 126) return MakeKey(ch, kPrintableScan[ch - 32]);
  return MakeKey(ch, 0);
}

void KeyDecoder::AddSequence(std::string_view bytes, KeyWord key) {
  // Single bytes are ordinary keys already; only escape strings need learning.
  if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != kEsc || bytes.size() > kLongestSequence)
    return;
  for (auto& entry : learned_)
    if (entry.first == bytes) {
      entry.second = key;
      return;
    }
  learned_.emplace_back(std::string(bytes), key);
}

void KeyDecoder::Feed(std::string_view bytes, std::vector<KeyWord>& keys) {
  pending_.append(bytes);
  while (!pending_.empty())
    if (DecodeOne(keys) == Step::NeedMore) break;
}

void KeyDecoder::Timeout(std::vector<KeyWord>& keys) {
  while (!pending_.empty()) {
    if (static_cast<uint8_t>(pending_[0]) == kEsc) {
      keys.push_back(CharKey(kEsc));
      Consume(1);
    } else if (DecodeOne(keys) == Step::NeedMore) {
      Consume(1);  // a UTF-8 character cut short
    }
  }
}

KeyDecoder::Step KeyDecoder::DecodeOne(std::vector<KeyWord>& keys) {
  uint8_t b = static_cast<uint8_t>(pending_[0]);
  if (skipping_) {
    if (b >= 0x20 && b <= 0x7E) {
      if (b >= 0x40) skipping_ = false;
      Consume(1);
      return Step::Done;
    }
    skipping_ = false;
  }
  if (b == kEsc) return DecodeEscape(keys);
  if (b >= 0x80 && utf8_) return DecodeUtf8(keys);
  keys.push_back(CharKey(b));
  Consume(1);
  return Step::Done;
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::vector<KeyWord>& keys) {
  // The terminal's own strings first.
  bool longerPossible = false;
  for (const auto& [bytes, key] : learned_) {
    if (pending_.compare(0, bytes.size(), bytes) == 0) {
      keys.push_back(key);
      Consume(bytes.size());
      return Step::Done;
    }
    if (bytes.compare(0, pending_.size(), pending_) == 0) longerPossible = true;
  }
  if (pending_.size() < 2) return Step::NeedMore;

  uint8_t second = static_cast<uint8_t>(pending_[1]);
  if (second == 'O') {
    if (pending_.size() < 3) return Step::NeedMore;
    KeyWord key = KeypadKey(static_cast<uint8_t>(pending_[2]));
    if (key != 0) keys.push_back(key);
    Consume(3);
    return Step::Done;
  }
  if (second == '[') {
    if (pending_.size() < 3) return Step::NeedMore;
    if (pending_[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
      if (pending_.size() < 4) return Step::NeedMore;
      uint8_t letter = static_cast<uint8_t>(pending_[3]);
      if (letter >= 'A' && letter <= 'E')
        keys.push_back(Extended(static_cast<uint8_t>(scan::F1 + letter - 'A')));
      Consume(4);
      return Step::Done;
    }
    // ESC [ parameters intermediates final
    size_t i = 2;
    int first = -1;
    bool inFirst = true;
    while (i < pending_.size()) {
      uint8_t c = static_cast<uint8_t>(pending_[i]);
      if (c >= '0' && c <= '9') {
        if (inFirst) first = (first < 0 ? 0 : first) * 10 + (c - '0');
        if (first > 9999) first = 9999;
      } else if (c >= 0x20 && c <= 0x3F) {
        inFirst = false;  // ';' modifiers, '?' private marks, intermediates
      } else if (c >= 0x40 && c <= 0x7E) {
        KeyWord key = (c == '~') ? TildeKey(first) : LetterKey(c);
        if (key != 0) keys.push_back(key);
        Consume(i + 1);
        return Step::Done;
      } else {
        // A control byte or ESC cut the sequence short: drop what came
        // before it and go on from there.
        Consume(i);
        return Step::Done;
      }
      if (++i > kLongestSequence) {
        Consume(i);
        skipping_ = true;  // the rest of it too, up to its final byte
        return Step::Done;
      }
    }
    return Step::NeedMore;
  }
  if (longerPossible) return Step::NeedMore;
  // ESC followed by an ordinary key (or a second ESC): Esc was pressed on
  // its own, or with Alt; either way it is the Esc key, then the rest.
  keys.push_back(CharKey(kEsc));
  Consume(1);
  return Step::Done;
}

KeyDecoder::Step KeyDecoder::DecodeUtf8(std::vector<KeyWord>& keys) {
  uint8_t lead = static_cast<uint8_t>(pending_[0]);
  size_t length;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    Consume(1);  // not a lead byte
    return Step::Done;
  }
  for (size_t i = 1; i < length; ++i) {
    if (i >= pending_.size()) return Step::NeedMore;
    uint8_t c = static_cast<uint8_t>(pending_[i]);
    if ((c & 0xC0) != 0x80) {
      Consume(i);  // broken character: drop it, keep the byte that broke it
      return Step::Done;
    }
    cp = cp << 6 | (c & 0x3F);
  }
  Consume(length);
  int byte = UnicodeToCp437(cp);
  if (byte > 0) keys.push_back(CharKey(static_cast<uint8_t>(byte)));
  return Step::Done;
}

}  // namespace host
