/*
 * Chooses the sysop's console from the requested kind and the environment, and falls back to the
 * headless one whenever a terminal cannot be used.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/console.h"
#include "host/console_kinds.h"
#include "host/exit.h"

namespace host {

std::unique_ptr<Console> OpenConsole(ConsoleKind kind) {
  if (kind == ConsoleKind::Headless) return OpenHeadlessConsole();

  const char* device = std::getenv("DORVIK_CONSOLE");
  std::string error;
  if (device != nullptr && *device != '\0') {
    // O_NOCTTY keeps the device from becoming this process's controlling terminal.
    int fd = open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      error = std::string("DORVIK_CONSOLE: ") + device + ": " + std::strerror(errno);
    } else if (!isatty(fd)) {
      error = std::string("DORVIK_CONSOLE: ") + device + " is not a terminal";
      // Closed here because no console has taken the descriptor over yet.
      close(fd);
    } else if (auto console = OpenTerminalConsole(fd, fd, true, device, &error)) {
      return console;
    }
  } else if (kind == ConsoleKind::Auto && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    if (auto console = OpenTerminalConsole(STDIN_FILENO, STDOUT_FILENO, false, "", &error))
      return console;
  }
  // A device that was named but failed is reported, without trying stdin and stdout instead;
  // having no terminal at all is silent.
  if (!error.empty()) WriteConsoleLine(error + "; running without a local screen");
  return OpenHeadlessConsole();
}

}  // namespace host
