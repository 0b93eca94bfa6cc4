#pragma once
// What the sysop's function keys F4-F10 do inside WaitKey. F1-F3 (status
// pages) are the key wait's own; everything else is reached through here so
// the chat, shell and tasker screens can be filled in without touching the
// key wait. An empty action does nothing.

#include <cstdint>
#include <functional>

namespace doorkit {

class Kit;

struct SysopActions {
  std::function<void(Kit&)> ForcedExit;  // F4
  std::function<void(Kit&)> BeepSysop;   // F5
  std::function<void(Kit&)> Disconnect;  // F6
  std::function<void(Kit&)> LineNoise;   // F7
  std::function<void(Kit&)> ShellHook;   // F8, preset to the DOS shell
  // F9. Returns the scan code of the extended key that closed the screen
  // (WaitKey acts on it at once), or 0 when it was left with Enter or Esc.
  std::function<uint8_t(Kit&)> TaskerSetup;
  std::function<void(Kit&)> ChatHook;  // F10, preset to the sysop chat
};

// The actions a new kit starts with.
SysopActions DefaultSysopActions();

}  // namespace doorkit
