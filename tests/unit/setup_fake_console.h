#pragma once
// For the setup's unit tests: a console whose keys come from a script. When
// the script runs out, ReadKey throws OutOfKeys, which ends the screen under
// test where it stands, so a test can look at what it left.

#include <deque>
#include <string>
#include <string_view>

#include "host/console.h"

namespace setuptest {

struct OutOfKeys {};

class FakeConsole : public host::Console {
 public:
  host::TextScreen& Screen() override { return screen_; }
  host::KeyRing& Keys() override { return ring_; }
  bool KeyReady() override { return !script_.empty(); }
  host::KeyWord ReadKey() override {
    if (script_.empty()) throw OutOfKeys{};
    host::KeyWord key = script_.front();
    script_.pop_front();
    if (key == host::MakeKey(0, host::scan::Insert)) insert_ = !insert_;  // as the BIOS does
    return key;
  }
  bool InsertState() const override { return insert_; }
  void SetInsertState(bool on) override { insert_ = on; }
  void Present() override { ++presents_; }
  int InputFd() const override { return -1; }
  bool Headless() const override { return false; }
  void Suspend() override {}
  void Resume() override {}
  std::string DevicePath() const override { return ""; }
  void Close() override {}

  // Typed characters; "\r" Enter, "\x1B" Esc, "\x08" Backspace, "\x19" Ctrl-Y.
  void Type(std::string_view text) {
    for (char c : text) script_.push_back(host::MakeKey(static_cast<uint8_t>(c), 0));
  }
  void Extended(uint8_t scanCode) { script_.push_back(host::MakeKey(0, scanCode)); }
  // Like Type, with stand-ins for the extended keys: "<" Left, ">" Right,
  // "{" Home, "}" End, "#" Delete, "@" Insert, "^" Up, "v" Down, "?" F1.
  void Script(std::string_view keys) {
    for (char c : keys) {
      switch (c) {
        case '<': Extended(host::scan::Left); break;
        case '>': Extended(host::scan::Right); break;
        case '{': Extended(host::scan::Home); break;
        case '}': Extended(host::scan::End); break;
        case '#': Extended(host::scan::Delete); break;
        case '@': Extended(host::scan::Insert); break;
        case '^': Extended(host::scan::Up); break;
        case 'v': Extended(host::scan::Down); break;
        case '?': Extended(host::scan::F1); break;
        default: Type(std::string_view(&c, 1)); break;
      }
    }
  }
  size_t KeysLeft() const { return script_.size(); }

  // The characters of a row from `column` on, `width` of them.
  std::string Text(int column, int row, int width) const {
    std::string out;
    for (int c = column; c < column + width; ++c)
      out.push_back(static_cast<char>(screen_.CharAt(c, row)));
    return out;
  }

 private:
  host::TextScreen screen_;
  host::KeyRing ring_;
  std::deque<host::KeyWord> script_;
  bool insert_ = false;  // the BIOS starts in overtype
  int presents_ = 0;
};

}  // namespace setuptest
