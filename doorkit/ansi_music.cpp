#include "doorkit/ansi_music.h"

#include <algorithm>
#include <cmath>

#include "common/text.h"

namespace doorkit {

namespace {

constexpr std::array<uint16_t, 85> BuildNoteFrequency() {
  constexpr uint16_t base[12] = {131, 139, 147, 156, 165, 175, 185, 196, 208, 220, 233, 247};
  std::array<uint16_t, 85> table{};
  for (int i = 0; i < 12; ++i) {
    table[1 + i] = static_cast<uint16_t>(base[i] / 2);
    for (int k = 1; k <= 6; ++k) table[12 * k + 1 + i] = static_cast<uint16_t>(base[i] << (k - 1));
  }
  return table;
}

constexpr int NoteSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A .. G

// The speaker's own limit: frequencies this low make no sound.
constexpr double kInaudibleHz = 18.0;

// Durations are reals cut to whole milliseconds; the tiny nudge keeps a
// value such as 0.3 x 1000 from landing on 299.
uint32_t Millis(double ms) {
  if (!(ms > 0.0)) return 0;
  if (ms >= AnsiMusic::kMaxWaitMs) return AnsiMusic::kMaxWaitMs;
  return static_cast<uint32_t>(ms + 1e-9);
}

}  // namespace

const std::array<uint16_t, 85> NoteFrequency = BuildNoteFrequency();

AnsiMusic::AnsiMusic(host::Speaker& speaker) : speaker_(speaker) {}

void AnsiMusic::PlayMusic(std::string_view music) {
  // One space of look-ahead at the end; commands start only before it.
  std::string text(music.substr(0, 255));
  if (text.size() < 255) text.push_back(' ');
  const size_t length = text.size();
  size_t pos = 0;  // 0-based; commands start while pos + 1 < length
  uint32_t budget = kMaxSequenceMs;

  auto at = [&](size_t i) -> uint8_t { return i < length ? static_cast<uint8_t>(text[i]) : 0; };
  // Digits as a 16-bit number, as many as follow; `found` tells if any did.
  auto readNumber = [&](bool* found) -> uint16_t {
    uint16_t n = 0;
    *found = false;
    while (pos < length && common::IsDigit(at(pos))) {
      n = static_cast<uint16_t>(n * 10 + (at(pos) - '0'));
      *found = true;
      ++pos;
    }
    return n;
  };
  auto wait = [&](double hz, uint32_t ms) {
    ms = std::min(ms, budget);
    if (ms == 0) return;
    budget -= ms;
    if (hz > kInaudibleHz)
      speaker_.Tone(hz, ms / 1000.0);
    else
      speaker_.Rest(ms / 1000.0);
  };
  auto play = [&](double hz, uint32_t on, uint32_t off) {
    wait(hz, on);
    wait(0, off);
  };

  MusicSettings& s = settings_;
  while (pos + 1 < length) {
    const uint8_t c = common::UpperChar(at(pos++));
    bool found = false;
    if (c >= 'A' && c <= 'G') {
      const int index = s.MusicOctave * 12 + NoteSemitone[c - 'A'];
      int f = NoteFrequency[index];
      const double t = (s.MusicLength / 0.25) * s.MusicBeatMs;
      uint32_t on = Millis(t * s.MusicArticulation);
      uint32_t off = Millis((1 - s.MusicArticulation) * t);
      const uint8_t next = at(pos);
      if (next == '#' || next == '+') {
        ++pos;
        f = NoteFrequency[index + 1];  // at most entry 84 (B of octave 6)
      } else if (next == '-') {
        ++pos;
        f = index > 0 ? NoteFrequency[index - 1] : 0;  // below the table: silent
      }
      if (common::IsDigit(at(pos))) {
        const uint16_t n = readNumber(&found);
        if (n > 0) {  // a length of 0 keeps the default
          const double part = (1.0 / n) / 0.25;
          on = Millis(s.MusicArticulation * s.MusicBeatMs * part);
          off = Millis((1 - s.MusicArticulation) * part * s.MusicBeatMs);
        }
      }
      if (at(pos) == '.') {
        double factor = 1.0;
        while (pos < length && at(pos) == '.') {
          factor *= 1.5;
          ++pos;
        }
        on = Millis(on * factor);  // dots lengthen only the sounding part
      }
      play(f, on, off);
    } else if (c == 'O') {
      const int d = at(pos++) - '0';
      s.MusicOctave = (d >= 0 && d <= 6) ? d : 4;
    } else if (c == '<') {
      if (s.MusicOctave > 0) --s.MusicOctave;
    } else if (c == '>') {
      if (s.MusicOctave < 6) ++s.MusicOctave;
    } else if (c == 'L') {
      const uint16_t n = readNumber(&found);
      if (n > 0) s.MusicLength = 1.0 / n;
    } else if (c == 'T') {
      const uint16_t n = readNumber(&found);
      if (n > 0) s.MusicBeatMs = (60.0 / n) * 1000.0;  // T0 keeps the tempo
    } else if (c == 'M') {
      const uint8_t x = at(pos++);  // not upper-cased
      if (x == 'N')
        s.MusicArticulation = 0.875;
      else if (x == 'L')
        s.MusicArticulation = 1.0;
      else if (x == 'S')
        s.MusicArticulation = 0.75;
    } else if (c == 'N') {
      const uint16_t n = readNumber(&found);
      if (n >= 1 && n <= 84) {
        const double t = (s.MusicLength / 0.25) * s.MusicBeatMs;
        play(NoteFrequency[n], Millis(t * s.MusicArticulation),
             Millis((1 - s.MusicArticulation) * t));
      } else if (n == 0) {
        // A rest lasts only the articulated part of a note.
        play(0, 0, Millis(s.MusicArticulation * s.MusicBeatMs * (s.MusicLength / 0.25)));
      }
      // Above 84 there is no such note: nothing plays.
    } else if (c == 'P') {
      int n = readNumber(&found);
      n = std::clamp(n, 1, 64);
      play(0, 0, Millis((1.0 / n) / 0.25 * s.MusicBeatMs));
    }
  }
}

}  // namespace doorkit
