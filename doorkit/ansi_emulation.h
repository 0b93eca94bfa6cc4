#pragma once
// The sysop's copy of what the caller sees: a character-at-a-time ANSI
// parser that draws on the local text screen. It covers only what the door
// sends, and on purpose differs from a full terminal: numbers have one or
// two digits, only 13 characters end a sequence ("M" is not one of them),
// ESC[2J and ESC[2m both clear through parameter 2, a CR drops a sequence
// being collected, tabs stop at columns 8, 16, 24 ...

#include <cstdint>
#include <string>
#include <string_view>

#include "host/text_screen.h"

namespace doorkit {

class AnsiMusic;

class AnsiEmulation {
 public:
  // `music` plays ESC [ M ... Ctrl-N sequences; null keeps them silent.
  AnsiEmulation(host::TextScreen& screen, AnsiMusic* music);

  // Draws or interprets one character. Never called with the bell (7).
  void EmulateChar(uint8_t c);
  void EmulateText(std::string_view text);  // EmulateChar for each byte

  // What InitDorvik resets: no sequence being collected, bold and blink off.
  void Reset();

  // The emulation state, for the kit and for tests.
  bool InEscape() const { return InEscape_; }
  bool Bold() const { return Bold_; }
  bool Blink() const { return Blink_; }
  int CurrentFg() const { return CurrentFg_; }
  const std::string& EscBuffer() const { return EscBuffer_; }

  static constexpr size_t kEscBufferSize = 255;

 private:
  void RunSequence();
  void ColorSequence();
  void ApplyParameter(int n);
  int NumberAt(size_t pos, int* digits) const;  // 1-based position in EscBuffer_
  void SetColor(int c);
  void SetBackground(int b);

  host::TextScreen& screen_;
  AnsiMusic* music_;

  bool InEscape_ = false;
  bool AfterEsc_ = false;
  std::string EscBuffer_;  // at most kEscBufferSize characters, from the "["
  bool Bold_ = false;
  bool Blink_ = false;
  int CurrentFg_ = 0;  // ANSI colour number 0..7
  bool ResetSeen_ = false;
  bool AttrTouched_ = false;
  bool FgGiven_ = false;
  bool BgGiven_ = false;
  int SavedColumn_ = 0;
  int SavedRow_ = 0;
};

}  // namespace doorkit
