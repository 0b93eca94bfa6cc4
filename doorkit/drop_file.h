#pragma once
// The drop files a BBS leaves for the door, DORINFOn.DEF, DOOR.SYS and
// DOOR32.SYS, read into the call record.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doorkit/call_info.h"
#include "doorkit/command_line.h"
#include "host/dos_file.h"

namespace doorkit {

// A drop file read the way the BBS's text file is read: whole lines for text
// fields, blank-separated tokens for numbers.
class DropFileReader {
 public:
  // `nextLine` gives the file's lines one by one, false at the end; lines
  // are taken only as far as they are needed.
  explicit DropFileReader(std::function<bool(std::string&)> nextLine)
      : nextLine_(std::move(nextLine)) {}
  static DropFileReader FromLines(std::vector<std::string> lines);
  // The rest of the current line, at most 50 characters; then the next line.
  std::string ReadText();
  void SkipLine();
  // Blanks, tabs and line ends skipped, then the token up to the next blank
  // or line end; the rest of that line is skipped. Empty at end of file.
  std::string ReadToken();

 private:
  bool Load();  // false at the end of the file

  std::function<bool(std::string&)> nextLine_;
  std::string current_;
  size_t pos_ = 0;
  bool loaded_ = false;
  bool atEnd_ = false;
};

enum class DropFileError { None, BadNumber };
enum class DropFileKind { Dorinfo, DoorSys, Door32 };

// Fills the drop-file fields of `info` (start values already given) from
// DORINFOn.DEF or DOOR.SYS. On a numeric field that is not a number it stops
// and says so (the kit then ends with an input error).
DropFileError ReadDorinfo(DropFileReader& reader, CallInfo& info);
// DOOR.SYS takes the rate from line 5, or from line 2 when line 5 is the Y/N
// locked-rate flag of the 31-line form.
DropFileError ReadDoorSys(DropFileReader& reader, CallInfo& info);
// DOOR32.SYS, whose eleven lines are each read whole (an empty number line is
// 0); the caller's name is the real name, or the handle when that is empty.
// A comm type other than 0, 1 or 2 is as broken as a line that is no number.
DropFileError ReadDoor32(DropFileReader& reader, CallInfo& info);
DropFileError ReadDropFile(DropFileKind kind, DropFileReader& reader, CallInfo& info);
// The names capitalised, and with DORINFOn.DEF the full names put together
// from first and last.
void SettleNames(CallInfo& info, DropFileKind kind);

// Opens the drop file the command line names, or DOOR32.SYS in the same path
// when that one is not there (-3 names DOOR32.SYS itself). False when neither
// opens; `kind` and `fileName` then tell the file the command line named.
bool OpenDropFile(const CommandLine& commandLine, host::TextReader& text, DropFileKind& kind,
                  std::string& fileName);
// Reads the open drop file `text` into `info` and closes it.
DropFileError ReadDropFile(DropFileKind kind, host::TextReader& text, CallInfo& info);
// Opens and reads the call's drop file into `info`; false when none opens.
bool ReadDropFile(const CommandLine& commandLine, CallInfo& info, DropFileError& error);

// Capitalises a name: JOHN SMITH -> John Smith, the cool bbs -> The Cool BBS.
std::string ProperName(std::string_view text);
// True when a file of that (DOS) name can be opened for reading, which is
// what a drop file needs; host::FileExists asks only whether it is a file.
bool FileOpens(std::string_view fileName);

}  // namespace doorkit
