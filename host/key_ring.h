#pragma once
// The BIOS keyboard buffer: 16 two-byte slots with a head and a tail. It is
// full when the next tail would meet the head, so 15 keys fit.

#include <array>
#include <cstdint>

namespace host {

// A key word as the BIOS keeps it: scan code in the high byte, character in
// the low byte; an extended key has character 0.
using KeyWord = uint16_t;
constexpr KeyWord MakeKey(uint8_t ch, uint8_t scan) { return static_cast<KeyWord>(scan << 8 | ch); }

class KeyRing {
 public:
  static constexpr int kSlots = 16;
  bool Empty() const { return head_ == tail_; }
  bool Full() const { return (tail_ + 1) % kSlots == head_; }
  // Stores at the tail; a full ring drops the key and returns false.
  bool Push(KeyWord key);
  // Removes the key at the head; 0 when empty.
  KeyWord Pop();
  KeyWord Peek() const { return Empty() ? 0 : slots_[head_]; }
  int Count() const { return (tail_ - head_ + kSlots) % kSlots; }
  void Clear() { head_ = tail_ = 0; }

 private:
  std::array<KeyWord, kSlots> slots_{};
  int head_ = 0, tail_ = 0;
};

inline bool KeyRing::Push(KeyWord key) {
  if (Full()) return false;
  slots_[tail_] = key;
  tail_ = (tail_ + 1) % kSlots;
  return true;
}

inline KeyWord KeyRing::Pop() {
  if (Empty()) return 0;
  KeyWord key = slots_[head_];
  head_ = (head_ + 1) % kSlots;
  return key;
}

// PC scan codes of the extended keys the programs use.
namespace scan {
constexpr uint8_t F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65, F8 = 66, F9 = 67,
                  F10 = 68;
constexpr uint8_t Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
                  PgDn = 81, Insert = 82, Delete = 83;
}  // namespace scan

}  // namespace host
