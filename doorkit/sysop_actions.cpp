/*
 * Binds the function-key actions to their default functions and returns a new set by value, so
 * changing an entry in one set leaves the others alone.
 */
#include "doorkit/sysop_actions.h"

#include "doorkit/dos_shell.h"
#include "doorkit/multitasker.h"
#include "doorkit/sysop_chat.h"
#include "doorkit/sysop_keys.h"

namespace doorkit {

SysopActions DefaultSysopActions() {
  SysopActions actions;
  actions.ForcedExit = ForcedExit;
  actions.BeepSysop = BeepSysop;
  actions.Disconnect = Disconnect;
  actions.LineNoise = LineNoise;
  actions.ShellHook = DosShell;
  actions.TaskerSetup = TaskerSetup;
  actions.ChatHook = SysopChat;
  return actions;
}

}  // namespace doorkit
