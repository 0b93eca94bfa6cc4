#pragma once
// Turns the bytes a terminal sends for its keys into PC key words: UTF-8
// text into CP437 characters with their scan codes, escape sequences for
// cursor and function keys into 0 + scan code. The terminal's own key
// strings (from terminfo) are learned on top of the common xterm, VT and
// Linux console sequences.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/key_ring.h"

namespace host {

class KeyDecoder {
 public:
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}

  // Teaches the decoder the terminal's string for a key.
  void AddSequence(std::string_view bytes, KeyWord key);

  // Decodes what the terminal sent; keys go to `keys`. The start of a
  // sequence that may still go on is held back.
  void Feed(std::string_view bytes, std::vector<KeyWord>& keys);

  // Bytes held back; a key reader waits a moment for the rest of them.
  size_t Pending() const { return pending_.size(); }

  // The terminal stayed quiet: what is held back was typed as it stands
  // (a lone Esc is the Esc key).
  void Timeout(std::vector<KeyWord>& keys);

 private:
  enum class Step { Done, NeedMore };
  Step DecodeOne(std::vector<KeyWord>& keys);
  Step DecodeEscape(std::vector<KeyWord>& keys);
  Step DecodeUtf8(std::vector<KeyWord>& keys);
  void Consume(size_t count) { pending_.erase(0, count); }

  bool utf8_;
  bool skipping_ = false;  // inside an overlong sequence
  std::string pending_;
  std::vector<std::pair<std::string, KeyWord>> learned_;
};

// The key word a PC keyboard gives for a character (US layout scan codes;
// 0 where there is no key for it).
KeyWord CharKey(uint8_t ch);

}  // namespace host
