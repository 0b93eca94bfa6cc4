#pragma once
// A fresh directory per test: `Work()` is the program's current directory,
// `Aux()` holds what the harness needs beside it (the clock file), so the
// program's directory holds only what the test put there. Removed at the
// end unless the test failed or POLLARK_KEEP_TEMP is set.
//
//   TempDir dir;
//   dir.WriteDorinfo(DorinfoFields{});            // DORINFO1.DEF, COM1, 60 minutes
//   dir.WriteDoorSys({.secondsLeft = "90"});      // DOOR.SYS
//   dir.WriteFile("PLARK.PRO", "darn\r\n");
//   EXPECT_EQ(dir.ReadFile("PLARK.USR").size(), 512u);

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// DORINFOn.DEF, line by line. `extra` replaces any line by number (1-based);
// `lineCount` cuts the file short (a broken drop file).
struct DorinfoFields {
  std::string bbsName = "The Test BBS";
  std::string sysopFirstName = "SAM";
  std::string sysopLastName = "SYSOP";
  std::string port = "COM1";  // COM0 = a local call
  std::string speed = "38400 BAUD,N,8,1";
  std::string line6 = "0";
  std::string userFirstName = "JOHN";
  std::string userLastName = "SMITH";
  std::string location = "SPRINGFIELD, USA";
  std::string graphics = "1";  // 1 or 3 = ANSI
  std::string security = "100";
  std::string minutesLeft = "60";
  std::map<int, std::string> extra;
  int lineCount = 12;
  std::string lineEnd = "\r\n";
};

// DOOR.SYS (52 lines as BBSes write it; the door reads lines 1, 5, 10, 11,
// 15, 18, 20).
struct DoorSysFields {
  std::string port = "COM1:";           // COM0: = a local call
  std::string bps = "38400";            // line 5
  std::string userName = "JOHN SMITH";  // line 10
  std::string location = "SPRINGFIELD, USA";
  std::string security = "100";      // line 15
  std::string secondsLeft = "3600";  // line 18
  std::string graphics = "GR";       // line 20
  std::map<int, std::string> extra;
  int lineCount = 52;
  std::string lineEnd = "\r\n";
};

// A new empty directory "<$TMPDIR or /tmp>/<prefix>-XXXXXX", for tests that
// manage their own scratch directory; throws when it cannot be made.
std::string MakeTempDir(std::string_view prefix);

std::string DorinfoText(const DorinfoFields& f);
std::string DoorSysText(const DoorSysFields& f);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Root() const { return root_; }
  const std::string& Work() const { return work_; }
  const std::string& Aux() const { return aux_; }
  // A path inside Work() (`name` may hold subdirectories).
  std::string Path(std::string_view name) const;
  // The door's drop-file argument for this directory: "-P<Work()>/".
  std::string DropPathArg() const { return "-P" + work_ + "/"; }

  void WriteFile(std::string_view name, std::string_view bytes) const;
  std::string ReadFile(std::string_view name) const;  // "" when missing
  bool Exists(std::string_view name) const;
  void Remove(std::string_view name) const;
  void MakeDir(std::string_view name) const;
  // Names in Work(), sorted.
  std::vector<std::string> List() const;
  // Copies a file into Work() under `name`.
  void CopyIn(const std::string& from, std::string_view name) const;

  // Drop files; the name defaults to the one the door looks for first.
  void WriteDorinfo(const DorinfoFields& f, std::string_view name = "DORINFO1.DEF") const;
  void WriteDoorSys(const DoorSysFields& f, std::string_view name = "DOOR.SYS") const;

  void Keep() { keep_ = true; }

 private:
  std::string root_, work_, aux_;
  bool keep_ = false;
};

}  // namespace harness
