/*
 * Reads the door's command-line switches and works out which drop file to open. ParseCommandLine
 * fills a CommandLine, and the name functions build on its path, node and force flags.
 */
#include "doorkit/command_line.h"

#include <string_view>

#include "common/text.h"
#include "doorkit/numbers.h"

namespace doorkit {

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  cl.HasParameters = !args.empty();
  int32_t sliceFigure = 100;
  for (const std::string& arg : args) {
    // The first character is not looked at, so "-N2" and "/N2" mean the same; the letter after it
    // selects the switch.
    if (arg.size() < 2) continue;
    switch (common::UpperChar(arg[1])) {
      case 'N':
        cl.NodeNumber =
            arg.size() >= 3 && common::IsDigit(arg[2]) ? static_cast<int16_t>(arg[2] - '0') : -1;
        break;
      case '1': cl.ForceDorinfo1 = true; break;
      case '!':
        cl.ForceDoorSys = true;
        // Each of these two switches clears the other, so the last one given wins.
        cl.ForceDoor32 = false;
        break;
      case '3':
        cl.ForceDoor32 = true;
        cl.ForceDoorSys = false;
        break;
      case '@': cl.ForcedTasker = arg.size() >= 3 ? common::UpperChar(arg[2]) : 0; break;
      case 'P': {
        // Kept whole: a Linux path is often longer than a DOS string held.
        std::string path = arg.substr(2);
        // A Linux path ends its directory with "/" as well.
        if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
        cl.DropPath = path;
        break;
      }
      case 'S':
        // The figure is in hundredths: "-S50" gives an interval of 0.5, and no switch gives 1.0.
        if (!ParseLong(std::string_view(arg).substr(2), sliceFigure)) sliceFigure = -1;
        break;
      default: break;
    }
  }
  cl.SliceInterval = sliceFigure / 100.0;
  return cl;
}

std::string DropFileBaseName(const CommandLine& cl) {
  // The order settles conflicts: DOOR32.SYS goes before DOOR.SYS, and both before DORINFO1.DEF.
  if (cl.ForceDoor32) return "DOOR32.SYS";
  if (cl.ForceDoorSys) return "DOOR.SYS";
  if (cl.ForceDorinfo1) return "DORINFO1.DEF";
  return "DORINFO" + std::to_string(cl.NodeNumber) + ".DEF";
}

std::string DropFileName(const CommandLine& cl) { return cl.DropPath + DropFileBaseName(cl); }

std::string Door32FileName(const CommandLine& cl) { return cl.DropPath + "DOOR32.SYS"; }

}  // namespace doorkit
