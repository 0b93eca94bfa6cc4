#pragma once
// The PC speaker: tones with a frequency and a length. DORVIK_SPEAKER picks
// the output: unset or "auto" (the machine's sound output when there is one,
// silent otherwise), "off", or a path ending in ".wav" (mono 16-bit PCM
// square waves, silence for the gaps). Every call waits as long as the sound
// lasts.

#include <memory>

namespace host {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Sounds `hz` for `seconds` and returns when it has played.
  virtual void Tone(double hz, double seconds) = 0;
  // Silence for `seconds` (the gaps between notes, pauses).
  virtual void Rest(double seconds) = 0;
};

std::unique_ptr<Speaker> OpenSpeaker();

// A speaker that only records what it was asked to play, for tests.
struct SpeakerEvent {
  double hz;  // 0 for a rest
  double seconds;
};

}  // namespace host
