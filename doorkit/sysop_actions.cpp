#include "doorkit/sysop_actions.h"

namespace doorkit {

// Until the sysop's own screens exist every function key past F3 is a no-op.
SysopActions DefaultSysopActions() { return SysopActions{}; }

}  // namespace doorkit
