// PLSETUP: the sysop's setup for the Pollark voting booths, on the local
// console. It works on the data files of the current directory.

#include <filesystem>
#include <string>
#include <system_error>

#include "door/config_record.h"
#include "host/console.h"
#include "host/exit.h"
#include "setup/main_menu.h"
#include "setup/setup_state.h"

namespace {

// PLSETUP.HLP is installed beside the binary; the current directory (the
// door's) may have none.
std::string ProgramDirectory(const char* argv0) {
  if (argv0 == nullptr) return "";
  std::error_code error;
  std::filesystem::path path(argv0);
  if (!path.has_parent_path()) return "";   // found through PATH: no directory known
  std::filesystem::path dir = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  return error ? "" : dir.parent_path().string();
}

}  // namespace

int main(int /*argc*/, char** argv) {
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
  state.helpDirectory = ProgramDirectory(argv[0]);
  state.config = door::LoadSetupConfig();
  state.screen.ClearWindow();
  setup::RunMainMenu(state);
  setup::SaveAndEnd(state);
}
