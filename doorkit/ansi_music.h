#pragma once
// ANSI music: the BASIC-style PLAY language of an ESC [ M ... Ctrl-N
// sequence, played on the local speaker. The door waits while it plays.
//
// Where the language gives no answer, this one chooses:
//  - "T" with 0 or no digits keeps the current tempo;
//  - a note length of 0 ("E0") keeps the note's default length;
//  - "N" above 84 is not a note and plays nothing;
//  - "C-" in octave 0 (below the table) is a silent note of full length.
// Hostile numbers cannot stall the door: every single wait is limited to
// 65535 ms (the speaker wait's 16-bit range, held at the top rather than
// wrapped), and one sequence sounds for at most kMaxSequenceMs in all; the
// rest of a longer text is still read, so its settings take effect. A text
// longer than 255 characters is cut to 255, as the kit's counted strings are.

#include <array>
#include <cstdint>
#include <string_view>

#include "host/speaker.h"

namespace doorkit {

struct MusicSettings {
  int MusicOctave = 4;               // 0..6
  double MusicArticulation = 0.875;  // part of a note's time that sounds
  double MusicLength = 0.25;         // default note length, fraction of a whole note
  double MusicBeatMs = 500.0;        // ms per quarter note (tempo 120)
};

// Index 0 is silence; 1..84 are the notes of octaves 0..6.
extern const std::array<uint16_t, 85> NoteFrequency;

class AnsiMusic {
 public:
  explicit AnsiMusic(host::Speaker& speaker);

  // Plays the music text (what lies between "ESC [ M" and Ctrl-N) and
  // returns when it has finished.
  void PlayMusic(std::string_view text);

  // What InitDorvik does: the settings back to their start values.
  void Reset() { settings_ = MusicSettings{}; }

  const MusicSettings& Settings() const { return settings_; }

  static constexpr uint32_t kMaxWaitMs = 65535;
  static constexpr uint32_t kMaxSequenceMs = 60000;

 private:
  host::Speaker& speaker_;
  MusicSettings settings_;
};

}  // namespace doorkit
