/*
 * Gives up the processor through sched_yield and ignores its result.
 */
#include "host/time_slice.h"

#include <sched.h>

namespace host {

void YieldProcessor() { sched_yield(); }

}  // namespace host
