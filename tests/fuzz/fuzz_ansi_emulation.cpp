// The local ANSI emulation over any bytes the door might send, music
// sequences played on a silent speaker: the cursor never leaves the window,
// the sequence buffer never outgrows its 255 characters.

#include <cstddef>
#include <cstdint>

#include "doorkit/ansi_emulation.h"
#include "doorkit/ansi_music.h"
#include "fuzz_support.h"
#include "host/speaker.h"
#include "host/text_screen.h"

namespace {

class SilentSpeaker : public host::Speaker {
 public:
  void Tone(double hz, double seconds) override {
    FUZZ_CHECK(hz > 0 && seconds > 0 && seconds <= 65.535);
  }
  void Rest(double seconds) override { FUZZ_CHECK(seconds > 0 && seconds <= 65.535); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SilentSpeaker speaker;
  doorkit::AnsiMusic music(speaker);
  host::TextScreen screen;
  // The door's window: rows 1-23 above the status bar; the first byte picks
  // the full screen sometimes, as the setup and chat use it.
  if (size > 0 && (data[0] & 1)) screen.SetWindow(1, 1, 80, 23);
  doorkit::AnsiEmulation emulation(screen, &music);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 7) continue;  // SendChar never passes the bell on
    emulation.EmulateChar(data[i]);
    FUZZ_CHECK(emulation.EscBuffer().size() <= doorkit::AnsiEmulation::kEscBufferSize);
    int width = screen.WindowRight() - screen.WindowLeft() + 1;
    int height = screen.WindowBottom() - screen.WindowTop() + 1;
    FUZZ_CHECK(screen.CursorX() >= 1 && screen.CursorX() <= width);
    FUZZ_CHECK(screen.CursorY() >= 1 && screen.CursorY() <= height);
    FUZZ_CHECK(emulation.CurrentFg() >= 0 && emulation.CurrentFg() <= 7);
  }
  return 0;
}
