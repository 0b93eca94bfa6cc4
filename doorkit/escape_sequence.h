#pragma once
// What follows an Esc key: today's terminals send cursor and function keys
// as CSI (ESC [) or SS3 (ESC O) sequences, and none of their bytes may act
// as keys of their own.

#include <cstdint>

namespace doorkit {

class Kit;

struct EscapeKey {
  enum class Kind {
    Lone,      // Esc and nothing after it
    Sequence,  // a whole CSI or SS3 sequence; `key` is its final byte
    Other,     // Esc, then `key`, an ordinary key
  };
  Kind kind = Kind::Lone;
  uint8_t key = 0;
};

// Called once WaitKey has given Esc: waits up to 150 ms for a sequence to go
// on, then reads it whole.
EscapeKey ReadAfterEsc(Kit& kit);

// A "press any key" wait: a cursor key is taken whole, so that no piece of it
// reaches the next prompt.
void WaitForAnyKey(Kit& kit);

}  // namespace doorkit
