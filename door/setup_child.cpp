#include "door/setup_child.h"

#include <string>

#include "host/child_process.h"
#include "host/console.h"

namespace door {

bool RunSetupChild(host::Console& console) {
  // The setup beside the door's own binary, never one found elsewhere.
  std::string directory = host::ProgramDirectory();
  if (directory.empty()) return false;
  host::ChildOutcome outcome = host::RunChildProgram(&console, {directory + "plsetup"});
  return outcome.dosError == 0;
}

}  // namespace door
