#pragma once
// The door's command line (-N, -1, -!, -@, -P, -S) and the drop file it
// selects.

#include <cstdint>
#include <string>
#include <vector>

namespace doorkit {

struct CommandLine {
  bool HasParameters = false;
  int16_t NodeNumber = 1;
  std::string DropPath;
  bool ForceDorinfo1 = false;
  bool ForceDoorSys = false;
  char ForcedTasker = 0;        // upper-cased third character of -@, 0 when none
  double SliceInterval = 1.0;   // -S figure / 100
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The drop file the command line names, with its path ("DOOR.SYS" with -!).
std::string DropFileName(const CommandLine& commandLine);
// The name alone, as the drop-file error screen names it.
std::string DropFileBaseName(const CommandLine& commandLine);

}  // namespace doorkit
