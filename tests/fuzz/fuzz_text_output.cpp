// The door's text output over any text and caller name: tilde codes, "~G"
// class colouring, StripCodes, StripEscapes and centring, then ShowText and
// ShowCentered through a kit whose caller's line is a fake.
//
// Input: caller name, part separator, text, separator, colour bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/config_record.h"
#include "door/text_output.h"
#include "fuzz_support.h"
#include "tests/unit/kit_fakes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterScratchDir();
  auto parts = fuzz::SplitParts(data, size, 3);
  std::string name(parts[0].substr(0, 50));
  std::string_view text = parts[1];

  // Colours as a hand-edited PLARK.CFG may hold them: any byte.
  data::ConfigRecord config;
  uint8_t* colorFields = &config.ShadeColor;
  for (size_t i = 0; i < parts[2].size() && i < 19; ++i)
    colorFields[i] = static_cast<uint8_t>(parts[2][i]);
  door::ColorSet colors = door::BuildColors(config);

  std::string expanded = door::ExpandCodes(text, name, colors);
  FUZZ_CHECK(expanded.size() <= 255);
  std::string stripped = door::StripCodes(text, name);
  std::string noEscapes(text);
  door::StripEscapes(noEscapes);
  int column = door::CenteredColumn(text, name);
  FUZZ_CHECK(column >= 1 && column <= 40);
  std::string coloured = door::ClassColoured(text, colors);
  std::string forShow = door::ClassColouredForShow(text, colors);
  (void)stripped;
  (void)coloured;
  (void)forShow;

  kittest::KitOnFakes fakes(true);
  fakes.kit->Info.UserName = name;
  door::TextOutput out(*fakes.kit, colors);
  try {
    out.ShowText(text);
    out.ShowCentered(text, 1 + static_cast<int>(size % 23));
    out.ShowLine(text);
  } catch (const host::ProgramEnded&) {
    // The kit may end the call from inside output; that is an answer too.
  }
  host::TextScreen& screen = fakes.console->screen;
  FUZZ_CHECK(screen.CursorX() >= 1 && screen.CursorX() <= 80);
  FUZZ_CHECK(screen.CursorY() >= 1 && screen.CursorY() <= 25);
  return 0;
}
