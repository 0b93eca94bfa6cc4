/*
 * Binds the kit's device hooks to the matching host functions; nothing is opened until a Kit calls
 * a hook.
 */
#include "doorkit/kit.h"

namespace doorkit {

KitDevices SystemDevices() {
  KitDevices devices;
  devices.OpenConsole = [](host::ConsoleKind kind) { return host::OpenConsole(kind); };
  devices.OpenLine = [](int comNumber, uint32_t bps, std::string_view dropFileLine,
                        std::string* error) {
    // The last two arguments swap places here: host::OpenLine takes the error pointer before the
    // drop file's line.
    return host::OpenLine(comNumber, bps, error, dropFileLine);
  };
  devices.OpenSpeaker = [] { return host::OpenSpeaker(); };
  devices.WaitForInput = [](host::Line* line, host::Console* console, double timeout) {
    host::WaitForInput(line, console, timeout);
  };
  return devices;
}

}  // namespace doorkit
