// The DOS multitaskers the kit gave its idle time to, and the sysop's F9
// screen for them. None of those hosts answers on Linux, so detection finds
// none; a type forced with -@ or chosen with F9 releases each slice to the
// kernel's scheduler. The kit's waits block in the kernel, so an idle door
// costs nothing either way.

#include "doorkit/multitasker.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "doorkit/kit.h"
#include "host/time_slice.h"

namespace doorkit {
namespace {

constexpr int kLastTasker = 5;
const char* const kTaskerNames[] = {"DOS", "DESQview", "DoubleDOS", "Windows", "OS/2", "NetWare"};

// The interval is held in hundredths of a second while F9 steps it, so
// 0.05 steps stay exact and the figures shown are the ones meant.
constexpr int kStepHundredths = 5;
constexpr int kMostHundredths = 999;
constexpr int kLeastHundredths = 5;

// Blinking light green on blue, over the words inside row 2's brackets.
constexpr uint8_t kOnHoldAttribute = 0x9A;
constexpr int kOnHoldColumn = 47;

const char* const kTaskerRows[] = {
    "Tasker: [None] DESQview  DoubleDOS  Windows  OS/2  NetWare  \xB3 Z/X to change ",
    "Tasker:  None [DESQview] DoubleDOS  Windows  OS/2  NetWare  \xB3 Z/X to change ",
    "Tasker:  None  DESQview [DoubleDOS] Windows  OS/2  NetWare  \xB3 Z/X to change ",
    "Tasker:  None  DESQview  DoubleDOS [Windows] OS/2  NetWare  \xB3 Z/X to change ",
    "Tasker:  None  DESQview  DoubleDOS  Windows [OS/2] NetWare  \xB3 Z/X to change ",
    "Tasker:  None  DESQview  DoubleDOS  Windows  OS/2 [NetWare] \xB3 Z/X to change ",
};

// The figure shown stops at 32766 (RealToInt); the steps are taken from the
// interval itself, or a long -S interval would jump down to 327 s.
int ShownHundredths(double interval) { return common::RealToInt(std::round(interval * 100)); }
int64_t IntervalHundredths(double interval) { return std::llround(interval * 100); }

// Detection as the DOS kit did it: DESQview, DoubleDOS, Windows, OS/2 and
// NetWare asked in turn. None of their interrupts exists here.
int DetectedTasker() { return 0; }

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
    default: type = DetectedTasker(); break;  // not forced, or a letter outside the list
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

void Kit::ReleaseTimeSlice() {
  // Every host's release call (DESQview, DoubleDOS, Windows, OS/2, NetWare)
  // stands for the same thing here: let the other tasks run.
  if (Info.TaskerType >= 1 && Info.TaskerType <= kLastTasker) host::YieldProcessor();
}

uint8_t TaskerSetup(Kit& kit) {
  CallInfo& info = kit.Info;
  host::Console& console = kit.Console();
  for (;;) {
    int type = info.TaskerType >= 0 && info.TaskerType <= kLastTasker ? info.TaskerType : 0;
    kit.WriteStatusLine(1, kTaskerRows[type]);
    std::string figure = common::ZeroPad(ShownHundredths(info.SliceInterval), 3);
    kit.WriteStatusLine(2, "Slices: Released every " + figure +
                               "/100 seconds       [USER ON HOLD] \xB3 +/- to change");
    // Column 47 with the usual three digits; a longer figure (from -S above
    // 9.99 s) moves the words, and the blink follows them.
    int column = kOnHoldColumn + static_cast<int>(figure.size()) - 3;
    kit.WriteStatusText(column, 25, kOnHoldAttribute, "USER ON HOLD");

    // The caller is on hold: no slices, no refresh, no caller input, no
    // time or carrier check until the sysop's key.
    host::KeyWord key = 0;
    for (;;) {
      if (console.KeyReady()) {
        key = console.Keys().Pop();
        break;
      }
      // The sysop's terminal has hung up: no key can come any more, and a
      // caller held for ever would keep the node. Left as with Esc.
      if (console.InputFd() < 0) {
        key = host::MakeKey(27, 1);
        break;
      }
      kit.WaitForInput(nullptr, &console, 3600);
    }
    auto ch = static_cast<uint8_t>(key & 0xFF);
    if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');

    int64_t hundredths = IntervalHundredths(info.SliceInterval);
    switch (ch) {
      case '+':
        hundredths += kStepHundredths;
        if (hundredths > kMostHundredths) hundredths = kMostHundredths;
        info.SliceInterval = hundredths / 100.0;
        break;
      case '-':
        hundredths -= kStepHundredths;
        if (hundredths < kLeastHundredths) hundredths = kLeastHundredths;
        info.SliceInterval = hundredths / 100.0;
        break;
      case 'X':
        if (type < kLastTasker) info.TaskerType = static_cast<int16_t>(type + 1);
        break;
      case 'Z':
        if (type > 0) info.TaskerType = static_cast<int16_t>(type - 1);
        break;
      default: break;
    }
    if (ch == 13 || ch == 27 || ch == 0) {
      // The status bar keeps the name chosen at start-up.
      info.SliceReleaseOn = info.TaskerType != 0;
      return ch == 0 ? static_cast<uint8_t>(key >> 8) : 0;
    }
  }
}

}  // namespace doorkit
