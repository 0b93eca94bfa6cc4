#pragma once
// The door's command line (-N, -1, -!, -3, -@, -P, -S) and the drop file it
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
  bool ForceDoor32 = false;    // -3; the later of -! and -3 counts
  char ForcedTasker = 0;       // upper-cased third character of -@, 0 when none
  double SliceInterval = 1.0;  // -S figure / 100
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The drop file the command line names, with its path ("DOOR.SYS" with -!,
// "DOOR32.SYS" with -3).
std::string DropFileName(const CommandLine& commandLine);
// DOOR32.SYS in the drop path: read when the named file is not there.
std::string Door32FileName(const CommandLine& commandLine);
// The name alone, as the drop-file error screen names it.
std::string DropFileBaseName(const CommandLine& commandLine);

}  // namespace doorkit
