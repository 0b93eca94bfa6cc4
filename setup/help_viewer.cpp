/*
 * Shows a help topic in a framed window of ten rows and scrolls it line by line until Esc. The
 * page is loaded whole before the screen is saved, so scrolling needs no file access. A missing
 * file or topic arrives as a page of message lines and is shown the same way.
 */
#include "setup/help_viewer.h"

#include <algorithm>
#include <string>

#include "host/dos_file.h"
#include "host/environment.h"
#include "setup/help_file.h"
#include "setup/windows.h"

namespace setup {

namespace {

constexpr const char* kHelpName = "PLSETUP.HLP";
constexpr uint8_t kHelpFrame = 1, kHelpText = 15, kHelpHeading = 9;
constexpr int kRows = 10;

// Used only for the message about a missing file: it names the current directory, even though
// helpDirectories were searched too.
std::string CurrentDirectoryPath() {
  std::string dir = host::CurrentDirectory();
  if (dir.empty()) return kHelpName;
  if (dir.back() != '/') dir += '/';
  return dir + kHelpName;
}

void WriteLineOnRow(SetupState& state, const HelpPage& page, size_t index, int row) {
  state.screen.GotoXY(1, row);
  WriteHelpLine(state, page.lines[index]);
}

}  // namespace

std::string HelpFilePath(const SetupState& state) {
  if (host::FileExists(kHelpName)) return kHelpName;
  // A copy, because the separator and file name are added to it. Empty entries are skipped, as
  // back() needs a character.
  for (std::string path : state.helpDirectories) {
    if (path.empty()) continue;
    if (path.back() != '/') path += '/';
    path += kHelpName;
    if (host::FileExists(path)) return path;
  }
  return kHelpName;
}

void WriteHelpLine(SetupState& state, std::string_view line) {
  // The mark is removed before the line is clipped, so it takes no room in the window.
  if (!line.empty() && line[0] == '~') {
    SetColor(state.screen, kHelpHeading);
    line.remove_prefix(1);
  } else {
    SetColor(state.screen, kHelpText);
  }
  WriteClipped(state.screen, line);
}

void ShowHelp(SetupState& state, std::string_view topic) {
  HelpPage page = LoadHelpTopic(HelpFilePath(state), topic, CurrentDirectoryPath());
  host::TextScreen& s = state.screen;
  const data::ConfigRecord& c = state.config;
  size_t count = page.lines.size();

  state.slots.SaveScreen(kHelpSlot);
  FullScreen(s);
  SetColor(s, kHelpFrame);
  WriteAt(s, 10, 6, "\xC9" + std::string(60, '\xCD') + "\xBB");
  for (int row = 7; row <= 16; ++row) WriteAt(s, 10, row, "\xBA" + std::string(60, ' ') + "\xBA");
  // The scroll hint appears only when there is something to scroll. Its pieces add up to the same
  // 62 cells as the plain bottom edge.
  if (count > kRows) {
    WriteAt(s, 10, 17, "\xC8" + std::string(45, '\xCD') + "\xB5");
    SetColor(s, c.BarLowerColor);
    SetBackground(s, c.BarBackColor);
    WriteClipped(s, " \x18/\x19 Scroll ");
    SetColor(s, c.BorderColor);
    WriteClipped(s, "\xC6\xCD\xBC");
  } else {
    WriteAt(s, 10, 17, "\xC8" + std::string(60, '\xCD') + "\xBC");
  }

  // 58 columns, the width kHelpWindowWidth stands for, with a blank column on both sides inside
  // the frame.
  s.SetWindow(12, 7, 69, 16);
  SetColor(s, kHelpText);
  size_t top = 1;
  for (size_t i = 0; i < std::min<size_t>(kRows, count); ++i)
    WriteLineOnRow(state, page, i, static_cast<int>(i) + 1);

  for (;;) {
    uint8_t key = state.keys.ReadKey();  // F1 means nothing here
    if (key == 27) break;
    // Ordinary keys are one byte and are ignored; only after a 0 does a scan code follow.
    if (key != 0) continue;
    uint8_t scan = state.keys.ReadKey();
    // `top` is the number, from 1, of the line on the first row. With 12 lines it can reach 3,
    // where row 10 shows index 3 + 10 - 2 = 11, the last line.
    if (scan == host::scan::Down && top + kRows <= count) {
      ++top;
      s.GotoXY(1, 1);
      s.DeleteLine();
      WriteLineOnRow(state, page, top + kRows - 2, kRows);
    } else if (scan == host::scan::Up && top > 1) {
      --top;
      s.GotoXY(1, 1);
      s.InsertLine();
      WriteLineOnRow(state, page, top - 1, 1);
    }
  }

  FullScreen(s);
  state.slots.RestoreScreen(kHelpSlot);
}

}  // namespace setup
