// The sysop's status bar: rows 24 and 25 of the local screen, below the
// door's window. Nothing here goes to the caller.

#include <cmath>

#include "common/text.h"
#include "doorkit/kit.h"

namespace doorkit {
namespace {

constexpr uint8_t kStatusAttribute = 0x1F;  // white on blue
constexpr int kDoorWindowBottom = 23;
// 79 blanks, not 80: a character in column 80 of row 25 would scroll the screen.
constexpr int kStatusWidth = 79;

// Cells written straight into video memory: a long text is cut at the
// screen's edge instead of wrapping or scrolling the door's screen away.
void PutCells(host::TextScreen& screen, int column, int row, uint8_t attribute,
              std::string_view text, int lastColumn) {
  if (row < 1 || row > host::kScreenRows) return;
  auto& video = screen.Video();
  for (size_t i = 0; i < text.size(); ++i) {
    int col = column + static_cast<int>(i);
    if (col < 1) continue;
    if (col > lastColumn) break;
    // Two bytes per cell, character then attribute. On an 80-column screen, row 24, column 1
    // starts at (23 * 80 + 0) * 2 = 3680.
    size_t at = static_cast<size_t>(((row - 1) * host::kScreenColumns + (col - 1)) * 2);
    video[at] = static_cast<uint8_t>(text[i]);
    video[at + 1] = attribute;
  }
  screen.Touch();
}

}  // namespace

// Pads a single digit with a zero and cuts longer text to its first two characters: 5 gives "05",
// 42 stays "42".
std::string TwoDigits(int32_t n) {
  std::string text = std::to_string(n);
  if (text.size() == 1) return "0" + text;
  return text.substr(0, 2);
}

std::string FormatTimeLeft(double t) {
  // Written as a negation so that a NaN, which fails every comparison, becomes 0 along with the
  // negative values.
  if (!(t > 0)) t = 0;
  if (t > 2e9) t = 2e9;  // keep the whole parts inside 32 bits
  // For 3725 seconds there are 62 whole minutes and 1 whole hour, which leaves 5 seconds and 2
  // minutes: "01:02:05".
  double wholeMinutes = std::floor(t / 60);
  double wholeHours = std::floor(t / 3600);
  auto seconds = static_cast<int32_t>(std::floor(t - 60 * wholeMinutes));
  auto minutes = static_cast<int32_t>(std::floor(wholeMinutes - 60 * wholeHours));
  auto hours = static_cast<int32_t>(wholeHours);
  if (hours > 12) hours -= 12;
  return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

// Builds the two rows of a page without drawing them. Modes 2 and 3 have their own pages and any
// other number gets the main one. The field widths on pages 2 and the main one add up to 78
// columns when the texts fit, as in 10 + 54 + 6 + 8 for the location row, which stays inside the
// 79 that may be written.
std::array<std::string, 2> Kit::StatusPage(int mode) {
  switch (mode) {
    case 2:
      return {"Location: " + common::PadRight(Info.UserLocation, 54) +
                  "ANSI: " + common::PadLeft(Info.AnsiEnabled ? "On" : "Off", 8),
              "Security: " + common::PadRight(std::to_string(Info.SecurityLevel), 54) +
                  "Port: " + common::PadLeft(std::to_string(Info.ComPort), 8)};
    case 3:
      return {" F1 Info Bar    F2 Info Bar 2  F3 Hotkeys     F4 Forced Exit   F5 Beep User",
              " F6 Disconnect  F7 Line Noise  F8 DOS Shell   F9 Tasker Setup  F10 Chat Mode"};
    default: {
      std::string title = Info.ProgramTitle.empty() ? "Node: " + std::to_string(Info.NodeNumber)
                                                    : Info.ProgramTitle + " (Node " +
                                                          std::to_string(Info.NodeNumber) + ")";
      // The title gives up as many columns as the tasker's name takes, so the BPS field stays put:
      // a name of 7 leaves 54. The test keeps the unsigned subtraction from wrapping on a long
      // name.
      auto titleWidth =
          static_cast<uint16_t>(Info.TaskerName.size() < 61 ? 61 - Info.TaskerName.size() : 0);
      return {common::PadRight(Info.UserName, 54) + "[F3=Help] Time: " + FormatTimeLeft(TimeLeft()),
              common::PadRight(title, titleWidth) + "[" + Info.TaskerName +
                  "] BPS : " + common::PadLeft(std::to_string(Info.Bps), 8)};
    }
  }
}

void Kit::WriteStatusLine(int row, std::string_view text) {
  if (row != 1 && row != 2) return;
  host::TextScreen& screen = Screen();
  CursorOff();
  int x = screen.CursorX(), y = screen.CursorY();
  uint8_t attribute = screen.Attribute();
  int screenRow = kDoorWindowBottom + row;
  // Blanked first, so that a shorter text leaves nothing of the old one behind.
  PutCells(screen, 1, screenRow, kStatusAttribute, std::string(kStatusWidth, ' '), kStatusWidth);
  PutCells(screen, 1, screenRow, kStatusAttribute, text, kStatusWidth);
  // The door's window is set again on each write, which keeps its scrolling off the bar. The
  // cursor goes back only after that, so its position counts inside this window.
  screen.SetWindow(1, 1, host::kScreenColumns, kDoorWindowBottom);
  CursorOn();
  screen.SetAttribute(attribute);
  screen.GotoXY(x, y);
}

// Here the row is a real screen row, not 1 or 2 as in WriteStatusLine, and only the cells under
// the text change: a shorter text does not erase a longer one.
void Kit::WriteStatusText(int column, int row, uint8_t attribute, std::string_view text) {
  host::TextScreen& screen = Screen();
  CursorOff();
  int x = screen.CursorX(), y = screen.CursorY();
  uint8_t saved = screen.Attribute();
  PutCells(screen, column, row, attribute, text,
           row == host::kScreenRows ? kStatusWidth : host::kScreenColumns);
  screen.SetWindow(1, 1, host::kScreenColumns, kDoorWindowBottom);
  CursorOn();
  screen.SetAttribute(saved);
  screen.GotoXY(x, y);
}

}  // namespace doorkit
