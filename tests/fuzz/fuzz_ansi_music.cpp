// ANSI music over any text, on a silent speaker that checks every tone: no
// wait beyond the 16-bit millisecond range, no sequence longer than its
// budget, no frequency that is not a note, and settings kept in range for
// the next sequence.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "doorkit/ansi_music.h"
#include "fuzz_support.h"
#include "host/speaker.h"

namespace {

class SilentSpeaker : public host::Speaker {
 public:
  void Tone(double hz, double seconds) override {
    FUZZ_CHECK(std::isfinite(hz) && hz > 18.0 && hz <= 7904.0);
    Wait(seconds);
  }
  void Rest(double seconds) override { Wait(seconds); }
  double total = 0;

 private:
  void Wait(double seconds) {
    FUZZ_CHECK(std::isfinite(seconds) && seconds > 0 && seconds <= 65.535);
    total += seconds;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SilentSpeaker speaker;
  doorkit::AnsiMusic music(speaker);
  // Several sequences in a row: the settings carry over from one to the next.
  for (std::string_view text : fuzz::SplitParts(data, size, 4)) {
    speaker.total = 0;
    music.PlayMusic(text);
    FUZZ_CHECK(speaker.total <= doorkit::AnsiMusic::kMaxSequenceMs / 1000.0 + 1e-6);
    const doorkit::MusicSettings& s = music.Settings();
    FUZZ_CHECK(s.MusicOctave >= 0 && s.MusicOctave <= 6);
    FUZZ_CHECK(std::isfinite(s.MusicBeatMs) && s.MusicBeatMs > 0);
    FUZZ_CHECK(std::isfinite(s.MusicLength) && s.MusicLength > 0);
    FUZZ_CHECK(s.MusicArticulation > 0 && s.MusicArticulation <= 1.0);
  }
  return 0;
}
