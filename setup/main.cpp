// PLSETUP: the sysop's setup for the Pollark voting booths, on the local
// console. It works on the data files of the current directory.

#include <string>

#include "data/config_record.h"
#include "host/child_process.h"
#include "host/console.h"
#include "host/exit.h"
#include "setup/main_menu.h"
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
  state.screen.ClearWindow();
  setup::RunMainMenu(state);
  setup::SaveAndEnd(state);
}
