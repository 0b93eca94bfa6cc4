// PLARK.CFG of any length and contents, decoded and used: the record round
// trips byte for byte, the door's load gives error 100 exactly when the file
// is short, and the colours of any record drive the door's screens and the
// setup's menu, options and colour screens without reading past a table.
//
// Input: the file, part separator, keys for the setup's screens.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "data/config_record.h"
#include "door/screens.h"
#include "door/text_output.h"
#include "fuzz_support.h"
#include "setup/color_screen.h"
#include "setup/general_options.h"
#include "setup/main_menu.h"
#include "setup/setup_state.h"
#include "tests/unit/kit_fakes.h"
#include "tests/unit/setup_fake_console.h"

namespace {

void RoundTrip(std::string_view file) {
  uint8_t bytes[data::ConfigRecord::kSize] = {};
  memcpy(bytes, file.data(), file.size() < sizeof bytes ? file.size() : sizeof bytes);
  uint8_t copy[sizeof bytes];
  memcpy(copy, bytes, sizeof bytes);
  data::UnscrambleRecord(copy, sizeof copy);
  data::ConfigRecord record = data::ConfigRecord::Decode(copy);
  uint8_t again[sizeof bytes];
  record.Encode(again);
  FUZZ_CHECK(memcmp(again, copy, sizeof copy) == 0);
  data::ScrambleRecord(again, sizeof again);
  FUZZ_CHECK(memcmp(again, bytes, sizeof bytes) == 0);
}

void SetupScreens(const data::ConfigRecord& config, std::string_view keys) {
  setuptest::FakeConsole console;
  setup::SetupState state(console);
  state.config = config;
  setup::DrawMainMenu(state);
  for (int item = 1; item <= 4; ++item) setup::DrawMenuBar(state, item);
  console.Script(keys.substr(0, 40));
  // A key 0 with no scan code means the keyboard is gone: the setup ends.
  try {
    setup::GeneralOptions(state);
  } catch (const setuptest::OutOfKeys&) {
  } catch (const host::ProgramEnded&) {
  }
  state.config = config;
  console.Script(keys.substr(0, 40));
  try {
    setup::ColorScreenPass(state);
  } catch (const setuptest::OutOfKeys&) {
  } catch (const host::ProgramEnded&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterScratchDir();
  auto parts = fuzz::SplitParts(data, size, 2);
  std::string_view file = parts[0];
  RoundTrip(file);
  fuzz::WriteFile("PLARK.CFG", file);

  data::ConfigRecord doorConfig;
  int code = -1;
  try {
    FUZZ_CHECK(data::LoadDoorConfig(doorConfig) == data::DoorConfigLoad::Loaded);
  } catch (const host::ProgramEnded& ended) {
    code = ended.code;
  }
  FUZZ_CHECK((code == 100) == (file.size() < data::ConfigRecord::kSize));
  FUZZ_CHECK(code == -1 || code == 100);
  data::ConfigRecord setupConfig = data::LoadSetupConfig();
  if (file.size() >= data::ConfigRecord::kSize) FUZZ_CHECK(setupConfig == doorConfig);

  door::ColorSet colors = door::BuildColors(setupConfig);
  kittest::KitOnFakes fakes(true);
  fakes.kit->FieldForeground = colors.InputColorValue;
  fakes.kit->FieldBackground = colors.InputBackValue;
  door::TextOutput out(*fakes.kit, colors);
  try {
    door::ShowTitleScreen(out);
    door::ShowMainMenuScreen(out, (size & 1) != 0);
    door::ShowWorkScreen(out);
  } catch (const host::ProgramEnded&) {
  }

  SetupScreens(setupConfig, parts[1]);
  return 0;
}
