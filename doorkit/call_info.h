#pragma once
// The kit's single record of the call, filled by InitDorvik from the command
// line and the drop file and kept for the whole run.
//
// Texts are CP437 byte strings; the comment gives the most each field holds
// (the counted-string length of the record it stands for).

#include <cstdint>
#include <string>

namespace doorkit {

struct CallInfo {
  std::string ProgramTitle;      // 62; set by the door, shown on status page 1
  bool ArrowKeysAsAnsi = false;  // local cursor keys become ESC [ A ... (set by the door)
  int16_t ComPort = 0;           // from the drop file; 0 is a local call
  int16_t NodeNumber = 1;        // -N
  std::string DropPath;          // -P, whole; always ends in "\" or "/"
  std::string BbsName;           // 50; DORINFOn.DEF and DOOR32.SYS
  std::string SysopFirstName;    // 50
  std::string SysopLastName;     // 50
  std::string UserFirstName;     // 50
  std::string UserLastName;      // 50
  std::string UserLocation;      // 50
  std::string SysopName;         // 50; empty with DOOR.SYS
  std::string UserName;          // 50
  uint16_t Bps = 0;
  uint16_t SecurityLevel = 0;
  double TimeAllowed = 3600;  // seconds granted by the BBS
  bool AnsiEnabled = true;    // the door may change it
  int16_t FossilPort = 0;     // ComPort - 1, remote calls only
  // DOOR32.SYS lines 1 and 2: 1 serial or 2 telnet, on the inherited
  // descriptor given (-1: none, the call is on stdin/stdout). -1 and -1 for
  // the other drop files.
  int16_t CommType = -1;
  int32_t CommHandle = -1;

  // The call clock and status bar.
  double CallStart = 0;          // seconds since midnight; moved back a day after midnight
  double InactivityLimit = 120;  // silence in one WaitKey before the warning
  int16_t StatusMode = 1;        // status page 1..3
  double LastStatusTime = 0;
  bool LastKeyRemote = false;  // which side gave the last WaitKey key
  bool LastKeyLocal = false;
  bool InChat = false;
  bool Initialised = false;

  // The multitasker.
  int16_t TaskerType = 0;          // 0 none, 1 DESQview, 2 DoubleDOS, 3 Windows, 4 OS/2, 5 NetWare
  std::string TaskerName = "DOS";  // 50; the name chosen at start-up
  bool SliceReleaseOn = false;
  double SliceInterval = 1.0;  // seconds between slice releases
  double LastSliceTime = 0;
};

}  // namespace doorkit
