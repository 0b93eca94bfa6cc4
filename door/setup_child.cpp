#include "door/setup_child.h"

#include <string>

#include "host/child_process.h"
#include "host/console.h"

namespace door {

bool RunSetupChild(host::Console& console) {
  // The setup beside the door's own binary, never one found elsewhere.
  std::string directory = host::ProgramDirectory();
  if (directory.empty()) return false;
  // The door ends once the setup returns: the sysop keeps the setup's
  // closing screen rather than the dialog drawn again.
  host::ChildOutcome outcome =
      host::RunChildProgram(&console, {directory + "plsetup"}, host::AfterChild::KeepChildScreen);
  return outcome.dosError == 0;
}

}  // namespace door
