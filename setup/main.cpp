// PLSETUP: the sysop's setup for the Pollark voting booths, on the local
// console. It works on the data files of the current directory.

#include <array>
#include <cstdint>
#include <string>

#include "data/config_record.h"
#include "host/child_process.h"
#include "host/console.h"
#include "host/exit.h"
#include "setup/main_menu.h"
#include "setup/pack_datafile.h"
#include "setup/setup_state.h"

int main() {
  auto console = host::OpenConsole(host::ConsoleKind::Auto);
  if (console->Headless()) {
    // Nobody could answer a key: leave everything as it is.
    host::WriteConsoleLine("PLSETUP needs the sysop's terminal; nothing was changed.");
    host::EndProgram(1);
  }
  // However the program ends, the terminal keeps the last screen and gets
  // its modes back.
  host::Console* local = console.get();
  host::PushExitHandler([local] { local->Close(); });

  setup::SetupState state(*console);
  // The current directory (the door's) may have no PLSETUP.HLP. A build
  // keeps it beside the binary; an installed tree under <prefix>/share, so
  // any prefix works.
  if (std::string self = host::ProgramDirectory(); !self.empty())
    state.helpDirectories = {self, self + "../share/pollark/"};
  state.config = data::LoadSetupConfig();
  // A run-time error ends the visit, but not by the sysop's wish: what was
  // changed in it is kept. A forced end (the terminal gone, SIGTERM) keeps
  // PLARK.CFG as it was.
  const data::ConfigRecord loaded = state.config;
  host::PushExitHandler([&state, loaded] {
    if (host::EndingOnRunTimeError() == 0 || state.saving) return;
    std::array<uint8_t, data::ConfigRecord::kSize> now{}, before{};
    state.config.Encode(now);
    loaded.Encode(before);
    if (now != before) data::SaveSetupConfig(state.config, {});
  });
  data::RemoveInterruptedSave();
  setup::FinishInterruptedPacking();
  setup::FinishInterruptedDeletion();
  setup::FinishInterruptedCleanup();
  state.screen.ClearWindow();
  setup::RunMainMenu(state);
  setup::SaveAndEnd(state);
}
