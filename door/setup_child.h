#pragma once
// Running the setup program PLSETUP from the door's configuration dialog.

namespace host {
class Console;
}

namespace door {

// Starts the plsetup beside the door's own binary, with an empty command
// line, as a child on the sysop's console terminal, and waits for it. When
// it ran, the console is left showing the setup's last screen (the door ends
// next); false when it could not be started, the console drawn again.
bool RunSetupChild(host::Console& console);

}  // namespace door
