#pragma once
// The pieces of InitDorvik that read the command line and the drop file,
// apart from the kit so they can be checked on their own.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doorkit/call_info.h"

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
  bool Load();   // false at the end of the file

  std::function<bool(std::string&)> nextLine_;
  std::string current_;
  size_t pos_ = 0;
  bool loaded_ = false;
  bool atEnd_ = false;
};

enum class DropFileError { None, BadNumber };

// Fills the drop-file fields of `info` (start values already given) from
// DORINFOn.DEF or DOOR.SYS. On a numeric field that is not a number it stops
// and says so (the kit then ends with an input error).
DropFileError ReadDorinfo(DropFileReader& reader, CallInfo& info);
DropFileError ReadDoorSys(DropFileReader& reader, CallInfo& info);
// Step 10: the names capitalised and put together.
void SettleNames(CallInfo& info, bool doorSys);

// Number syntax of the drop files and command line: leading blanks, a sign,
// decimal digits or "$" and hex digits. False when the text is not a number.
bool ParseLong(std::string_view text, int32_t& value);
bool ParseReal(std::string_view text, double& value);

}  // namespace doorkit
