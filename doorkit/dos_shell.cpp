// F8: the sysop's command interpreter, run on the sysop's console while the
// caller waits. Nothing of it reaches the caller but the two messages.

#include "doorkit/dos_shell.h"

#include <string>

#include "common/text.h"
#include "doorkit/kit.h"
#include "doorkit/screen_slots.h"
#include "host/child_process.h"
#include "host/environment.h"
#include "host/exit.h"
#include "host/sysop_log.h"

namespace doorkit {

std::string SysopShellProgram() {
  // COMSPEC is seldom set on Linux: the sysop's login shell, then the one
  // every system has.
  for (const char* name : {"COMSPEC", "SHELL"}) {
    std::string program = host::EnvironmentVariable(name);
    if (!program.empty()) return program;
  }
  return "/bin/sh";
}

void DosShell(Kit& kit) {
  // The colour code goes out whether or not the caller has ANSI.
  kit.SendLine("\x1b[1;37mSysOp dropping to DOS, please wait..");
  kit.Slots().SaveScreen(ShellScreenSlot);
  // Started with an empty command line, on the sysop's terminal (the
  // console is handed over for the run).
  host::Console& console = kit.Console();
  int dosError = host::RunChildProgram(&console, {SysopShellProgram()}).dosError;
  kit.Slots().RestoreScreen(ShellScreenSlot);
  if (dosError != 0) {
    // On the local console only, without a line end; stderr when there is none.
    std::string message = "DOS Error: " + common::NumberToText(dosError);
    kit.Screen().Write(message);
    if (console.Headless())
      host::WriteConsoleLine(message);
    else
      host::LogEvent(message);
  }
  kit.SendLine("\x1b[1;37mSysOp has returned...");
}

}  // namespace doorkit
