// plscreen: the screen a stream of door output leaves, as 80 x 25 text video
// memory (character and attribute per cell, the BIN format ansilove reads).
// It draws the bytes with the door kit's own ANSI emulation, the one that
// keeps the sysop's copy of the caller's screen.
//
//   plscreen < caller.raw > screen.bin && ansilove -c 80 screen.bin

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "doorkit/ansi_emulation.h"
#include "host/text_screen.h"

int main() {
  std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  host::TextScreen screen;
  doorkit::AnsiEmulation emulation(screen, nullptr);
  for (char c : bytes) {
    // The bell is heard, not drawn.
    if (c != '\a') emulation.EmulateChar(static_cast<uint8_t>(c));
  }
  const auto& video = screen.Video();
  std::fwrite(video.data(), 1, video.size(), stdout);
  return std::ferror(stdout) ? 1 : 0;
}
