// Everything the door shows: to the caller's line and, through the local
// ANSI emulation, to the sysop's screen. Characters collect in the line's
// queue and leave in one write where a string ends.

#include <algorithm>

#include "doorkit/ansi_emulation.h"
#include "doorkit/kit.h"

namespace doorkit {
namespace {

constexpr size_t kMostText = 255;

}  // namespace

// Indexed by colour number: 0 to 15 are foregrounds, 40 to 47 backgrounds, and the entries between
// are empty. The order is the PC's, not ANSI's: blue is 1 here but 34 in its sequence.
const std::array<std::string_view, 48> ColorCodes = {
    "\x1b[0m",    "\x1b[0;34m", "\x1b[0;32m", "\x1b[0;36m", "\x1b[0;31m", "\x1b[0;35m",
    "\x1b[0;33m", "\x1b[0;37m", "\x1b[1;30m", "\x1b[1;34m", "\x1b[1;32m", "\x1b[1;36m",
    "\x1b[1;31m", "\x1b[1;35m", "\x1b[1;33m", "\x1b[1;37m", "",           "",
    "",           "",           "",           "",           "",           "",
    "",           "",           "",           "",           "",           "",
    "",           "",           "",           "",           "",           "",
    "",           "",           "",           "",           "\x1b[40m",   "\x1b[44m",
    "\x1b[42m",   "\x1b[46m",   "\x1b[41m",   "\x1b[45m",   "\x1b[43m",   "\x1b[47m",
};

void Kit::SlicePreamble() {
  if (SliceDue()) SliceTick();
}

void Kit::SendChar(uint8_t ch) {
  SlicePreamble();
  if (!IsLocal()) FossilSendChar(Info.FossilPort, ch);
  // The bell rings only at the caller's end.
  if (ch != 7) Emulation().EmulateChar(ch);
}

// The string is queued whole before the one flush. SendChar checks the time slice ahead of each
// character, so a long text does not hold up the slice work.
void Kit::SendString(std::string_view text) {
  for (char c : text) SendChar(static_cast<uint8_t>(c));
  SlicePreamble();
  if (!IsLocal()) FossilFlushOutput(Info.FossilPort);
}

void Kit::SendLine(std::string_view text) {
  StatusPreamble();
  std::string line(text.substr(0, kMostText));
  line += "\r\n";
  // The line end counts toward the limit: up to 253 characters of text keep the full CR LF.
  line.resize(std::min(line.size(), kMostText));
  SendString(line);
}

// Nothing is flushed here: the bytes stay queued until a later flush, such as the one in
// SendString. The local screen is not touched either, so MoveCursor and ClearToEol change it
// themselves.
void Kit::SendRemote(std::string_view text) {
  StatusPreamble();
  if (IsLocal()) return;
  for (char c : text) FossilSendChar(Info.FossilPort, static_cast<uint8_t>(c));
}

void Kit::ClearScreen() {
  StatusPreamble();
  SendString(Info.AnsiEnabled ? "\x1b[2J" : "\x0c");
}

void Kit::MoveCursor(int column, int row) {
  StatusPreamble();
  Screen().GotoXY(column, row);
  SendRemote("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void Kit::ClearToEol() {
  StatusPreamble();
  Screen().ClearToEndOfLine();
  SendRemote("\x1b[K");
}

void Kit::SetForeground(int color) {
  int background = (Screen().Attribute() >> 4) & 7;
  if (!Info.AnsiEnabled || color < 0 || color > 15) return;
  // The foreground code resets the attributes: put the background back.
  std::string codes(ColorCodes[static_cast<size_t>(color)]);
  // With attribute 0x1F the background is 1, so colour 14 sends entry 14 and then entry 41.
  // Background 0 needs no code, since the reset already gives black.
  if (background != 0) codes += ColorCodes[static_cast<size_t>(40 + background)];
  SendString(codes);
}

void Kit::SetBackground(int color) {
  if (!Info.AnsiEnabled || color < 0 || color > 7) return;
  SendString(ColorCodes[static_cast<size_t>(40 + color)]);
}

// SetForeground may put the old background back, so the new one has to come after it.
void Kit::SetColors(int foreground, int background) {
  SetForeground(foreground);
  SetBackground(background);
}

bool Kit::RemoteKeyReady() {
  StatusPreamble();
  if (IsLocal()) return false;
  return FossilDataReady(Info.FossilPort);
}

bool Kit::LocalKeyReady() {
  StatusPreamble();
  return Console().KeyReady();
}

void Kit::PauseMs(uint16_t ms) {
  double start = ClockSeconds();
  double wanted = ms / 1000.0;
  for (;;) {
    SlicePreamble();
    double elapsed = SecondsSince(start);
    if (elapsed >= wanted) return;
    // A timed sleep: keys wait in their buffers until someone reads them.
    if (!IsLocal()) FossilFlushOutput(Info.FossilPort);
    // Flushed and drawn before the sleep, so that both ends see what was sent ahead of the pause.
    Console().Present();
    // The floor of a millisecond keeps the loop from spinning when almost no time is left.
    WaitForInput(nullptr, nullptr, std::max(SleepUntilElapsed(start, wanted), 0.001));
  }
}

void Kit::CursorOn() { Screen().SetCursor(host::CursorShape::Underline); }

void Kit::CursorOff() { Screen().SetCursor(host::CursorShape::Hidden); }

}  // namespace doorkit
