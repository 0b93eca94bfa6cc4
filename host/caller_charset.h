#pragma once
// The caller's character set. The door speaks CP437; a caller whose
// terminal is UTF-8 (a telnet client in a modern terminal) gets every glyph
// as UTF-8 and types UTF-8 that is read back as CP437. Escape sequences and
// control codes are the same in both. DORVIK_CHARSET=cp437|utf8|auto.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

enum class Charset { Cp437, Utf8, Auto };

// "cp437", "utf8" (or "utf-8") and "auto", any case; nothing for anything else.
std::optional<Charset> ParseCharset(std::string_view name);

// Bytes on their way to the caller. Every clear screen (ESC [ 2 J) is
// followed by a cursor-home: only ANSI.SYS-type terminals home on a clear,
// xterm-type terminals keep the cursor where it stood. With `utf8` the
// glyphs are sent as UTF-8.
class CallerOutput {
 public:
  explicit CallerOutput(bool utf8) : utf8_(utf8) {}
  // Appends what `ch` becomes on the wire.
  void Put(uint8_t ch, std::string& out);

 private:
  enum class State : uint8_t { Text, Escape, Csi, Music };
  void Glyph(uint8_t ch, std::string& out);

  bool utf8_;
  State state_ = State::Text;
  std::string parameters_;  // of the CSI sequence under way
};

// UTF-8 from the caller, as CP437 bytes. A character CP437 has no glyph for,
// one whose glyph sits on a control code (a typed note must not be Enter),
// and malformed bytes are dropped.
class Utf8Input {
 public:
  // Appends the CP437 byte `byte` completes, if any.
  void Put(uint8_t byte, std::string& out);

 private:
  char32_t codePoint_ = 0;
  int missing_ = 0;  // continuation bytes still to come
  int length_ = 0;   // of the sequence under way
};

}  // namespace host
