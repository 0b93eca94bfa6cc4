#include "door/setup_child.h"

#include "host/console.h"

namespace door {

bool RunSetupChild(host::Console& console) {
  (void)console;
  return false;
}

}  // namespace door
