// Help topics from any PLSETUP.HLP: the page never holds more than the
// viewer shows, and the viewer, scrolled with the keys of the input, puts
// back exactly the screen it covered on Esc.
//
// Input: the topic name, part separator, the keys (bytes: 'v' Down, '^' Up,
// anything else as typed), separator, the help file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "setup/help_file.h"
#include "setup/help_viewer.h"
#include "setup/setup_state.h"
#include "tests/unit/setup_fake_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterScratchDir();
  auto parts = fuzz::SplitParts(data, size, 3);
  std::string topic(parts[0].substr(0, 40));
  fuzz::WriteFile("PLSETUP.HLP", parts[2]);

  try {
    setup::HelpPage page = setup::LoadHelpTopic("PLSETUP.HLP", topic, "/x/PLSETUP.HLP");
    FUZZ_CHECK(page.lines.size() <= setup::kHelpLinesMax);  // a topic of 0 lines is empty
    for (const std::string& line : page.lines) FUZZ_CHECK(line.size() <= setup::kHelpLineMax);
  } catch (const host::ProgramEnded&) {
    return 0;  // a run-time I/O error inside the help file
  }

  setuptest::FakeConsole console;
  setup::SetupState state(console);
  host::TextScreen& screen = console.Screen();
  for (int i = 0; i < host::kVideoBytes; ++i) screen.Video()[i] = static_cast<uint8_t>(i * 7);
  screen.SetWindow(2, 3, 70, 20);
  screen.GotoXY(5, 6);
  screen.SetAttribute(0x1E);
  const auto before = screen.Video();
  std::string_view keys = parts[1].substr(0, 64);
  for (char c : keys) {
    if (c == 'v')
      console.Extended(host::scan::Down);
    else if (c == '^')
      console.Extended(host::scan::Up);
    else if (c != 27)
      console.Type(std::string_view(&c, 1));
  }
  console.Type("\x1B");
  try {
    setup::ShowHelp(state, topic);
  } catch (const setuptest::OutOfKeys&) {
    fuzz::Fail("the viewer read past Esc");
  } catch (const host::ProgramEnded&) {
    return 0;
  }
  FUZZ_CHECK(screen.Video() == before);
  FUZZ_CHECK(screen.WindowLeft() == 2 && screen.WindowTop() == 3);
  FUZZ_CHECK(screen.WindowRight() == 70 && screen.WindowBottom() == 20);
  FUZZ_CHECK(screen.CursorX() == 5 && screen.CursorY() == 6 && screen.Attribute() == 0x1E);
  return 0;
}
