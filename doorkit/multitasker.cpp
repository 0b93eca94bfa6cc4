// The DOS multitaskers the kit gave its idle time to. None of them answers
// on Linux, so detection finds none; a forced type keeps its name for the
// status bar. The waits block in the kernel, so a released slice costs
// nothing more.

#include "doorkit/kit.h"

namespace doorkit {
namespace {

const char* const kTaskerNames[] = {"DOS", "DESQview", "DoubleDOS", "Windows", "OS/2", "NetWare"};

}  // namespace

void Kit::DetectTasker(char forcedTasker) {
  int type = 0;
  switch (forcedTasker) {
    case 'D': type = 1; break;
    case '2': type = 2; break;
    case 'W': type = 3; break;
    case 'O': type = 4; break;
    case 'N': type = 5; break;
    case 'X': type = 0; break;
    default: type = 0; break;  // detection: no DOS host answers here
  }
  Info.TaskerType = static_cast<int16_t>(type);
  Info.TaskerName = kTaskerNames[type];
  Info.SliceReleaseOn = type != 0;
}

bool Kit::SliceDue() { return SecondsSince(Info.LastSliceTime) >= Info.SliceInterval; }

void Kit::SliceTick() {
  Info.LastSliceTime = ClockSeconds();
  if (Info.SliceReleaseOn) ReleaseTimeSlice();
}

void Kit::ReleaseTimeSlice() {}

}  // namespace doorkit
