#include "doorkit/init_dorvik.h"

#include <charconv>
#include <memory>

#include "common/text.h"
#include "doorkit/ansi_emulation.h"
#include "doorkit/kit.h"
#include "host/dos_file.h"
#include "host/exit.h"

namespace doorkit {
namespace {

constexpr size_t kTextField = 50;
// Turbo-style "invalid numeric format": the code a bad number line ends with.
constexpr int kInvalidNumericFormat = 106;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Cut(std::string text, size_t most) {
  if (text.size() > most) text.resize(most);
  return text;
}

// "COM2" and "COM2:" give 2; the fourth character alone counts.
int16_t PortNumber(const std::string& line) {
  if (line.size() < 4 || !IsDigit(line[3])) return -1;
  return static_cast<int16_t>(line[3] - '0');
}

// "38400 BAUD,N,8,1": the leading digits, 32-bit, kept to their low 16 bits.
uint16_t LeadingSpeed(const std::string& line) {
  uint32_t value = 0;
  size_t i = 0;
  for (; i < line.size() && IsDigit(line[i]); ++i) value = value * 10 + static_cast<uint32_t>(line[i] - '0');
  if (i == 0) return 0xFFFF;  // no digits reads as -1
  return static_cast<uint16_t>(value & 0xFFFF);
}

bool ReadWord(DropFileReader& reader, uint16_t& out) {
  std::string token = reader.ReadToken();
  int32_t value = 0;
  if (!token.empty() && !ParseLong(token, value)) return false;
  out = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
  return true;
}

bool ReadRealToken(DropFileReader& reader, double& out) {
  std::string token = reader.ReadToken();
  out = 0;
  return token.empty() || ParseReal(token, out);
}

std::string Rule() { return std::string(79, '\xC4'); }

}  // namespace

// ---- Numbers ---------------------------------------------------------------

bool ParseLong(std::string_view text, int32_t& value) {
  // Drop files may indent with tabs as well as spaces; the rest is the
  // shared number syntax.
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  int32_t parsed = 0;
  if (!common::ParseNumber(text.substr(i), parsed)) return false;
  value = parsed;
  return true;
}

bool ParseReal(std::string_view text, double& value) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  std::string_view rest = text.substr(i);
  if (!rest.empty() && rest[0] == '$') {
    int32_t whole = 0;
    if (!ParseLong(rest, whole)) return false;
    value = whole;
    return true;
  }
  // Digits, an optional fraction and exponent: no "inf", "nan" or hex floats.
  size_t j = 0;
  if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
  size_t digits = 0;
  while (j < rest.size() && IsDigit(rest[j])) ++j, ++digits;
  if (j < rest.size() && rest[j] == '.') {
    ++j;
    while (j < rest.size() && IsDigit(rest[j])) ++j, ++digits;
  }
  if (digits == 0) return false;
  if (j < rest.size() && (rest[j] == 'e' || rest[j] == 'E')) {
    ++j;
    if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
    size_t expDigits = 0;
    while (j < rest.size() && IsDigit(rest[j])) ++j, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (j != rest.size()) return false;
  std::string_view number = rest;
  if (number[0] == '+') number.remove_prefix(1);
  double parsed = 0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), parsed);
  if (result.ec != std::errc() || result.ptr != number.data() + number.size()) return false;
  value = parsed;
  return true;
}

// ---- Command line ------------------------------------------------------------

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  cl.HasParameters = !args.empty();
  int32_t sliceFigure = 100;
  for (const std::string& arg : args) {
    if (arg.size() < 2) continue;
    switch (Upper(arg[1])) {
      case 'N':
        cl.NodeNumber = arg.size() >= 3 && IsDigit(arg[2]) ? static_cast<int16_t>(arg[2] - '0') : -1;
        break;
      case '1':
        cl.ForceDorinfo1 = true;
        break;
      case '!':
        cl.ForceDoorSys = true;
        break;
      case '@':
        cl.ForcedTasker = arg.size() >= 3 ? Upper(arg[2]) : 0;
        break;
      case 'P': {
        std::string path = Cut(arg, kTextField).substr(2);
        // A Linux path ends its directory with "/" as well.
        if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
        cl.DropPath = path;
        break;
      }
      case 'S':
        if (!ParseLong(std::string_view(arg).substr(2), sliceFigure)) sliceFigure = -1;
        break;
      default:
        break;
    }
  }
  cl.SliceInterval = sliceFigure / 100.0;
  return cl;
}

std::string DropFileBaseName(const CommandLine& cl) {
  if (cl.ForceDoorSys) return "DOOR.SYS";
  if (cl.ForceDorinfo1) return "DORINFO1.DEF";
  return "DORINFO" + std::to_string(cl.NodeNumber) + ".DEF";
}

std::string DropFileName(const CommandLine& cl) { return cl.DropPath + DropFileBaseName(cl); }

// ---- Drop files ----------------------------------------------------------------

DropFileReader DropFileReader::FromLines(std::vector<std::string> lines) {
  auto shared = std::make_shared<std::vector<std::string>>(std::move(lines));
  auto next = std::make_shared<size_t>(0);
  return DropFileReader([shared, next](std::string& line) {
    if (*next >= shared->size()) return false;
    line = (*shared)[(*next)++];
    return true;
  });
}

bool DropFileReader::Load() {
  if (loaded_) return true;
  if (atEnd_) return false;
  if (!nextLine_(current_)) {
    atEnd_ = true;
    return false;
  }
  loaded_ = true;
  pos_ = 0;
  return true;
}

std::string DropFileReader::ReadText() {
  if (!Load()) return "";
  loaded_ = false;
  return Cut(current_.substr(pos_), kTextField);
}

void DropFileReader::SkipLine() {
  if (Load()) loaded_ = false;
}

std::string DropFileReader::ReadToken() {
  while (Load()) {
    while (pos_ < current_.size() && IsBlank(current_[pos_])) ++pos_;
    if (pos_ == current_.size()) {
      loaded_ = false;  // a line end is skipped like a blank
      continue;
    }
    size_t end = pos_;
    while (end < current_.size() && !IsBlank(current_[end])) ++end;
    std::string token = current_.substr(pos_, end - pos_);
    loaded_ = false;
    return token;
  }
  return "";
}

DropFileError ReadDorinfo(DropFileReader& reader, CallInfo& info) {
  info.BbsName = reader.ReadText();
  info.SysopFirstName = reader.ReadText();
  info.SysopLastName = reader.ReadText();
  info.ComPort = PortNumber(reader.ReadText());
  info.Bps = LeadingSpeed(reader.ReadText());
  reader.SkipLine();
  info.UserFirstName = reader.ReadText();
  info.UserLastName = reader.ReadText();
  info.UserLocation = reader.ReadText();
  std::string graphics = reader.ReadText();
  info.AnsiEnabled = !graphics.empty() && (graphics[0] == '1' || graphics[0] == '3');
  if (!ReadWord(reader, info.SecurityLevel)) return DropFileError::BadNumber;
  double minutes = 0;
  if (!ReadRealToken(reader, minutes)) return DropFileError::BadNumber;
  info.TimeAllowed = minutes * 60;
  return DropFileError::None;
}

DropFileError ReadDoorSys(DropFileReader& reader, CallInfo& info) {
  info.ComPort = PortNumber(reader.ReadText());
  for (int i = 2; i <= 4; ++i) reader.SkipLine();
  if (!ReadWord(reader, info.Bps)) return DropFileError::BadNumber;
  for (int i = 6; i <= 9; ++i) reader.SkipLine();
  info.UserName = reader.ReadText();
  info.UserLocation = reader.ReadText();
  for (int i = 12; i <= 14; ++i) reader.SkipLine();
  if (!ReadWord(reader, info.SecurityLevel)) return DropFileError::BadNumber;
  for (int i = 16; i <= 17; ++i) reader.SkipLine();
  double seconds = 0;
  if (!ReadRealToken(reader, seconds)) return DropFileError::BadNumber;
  info.TimeAllowed = seconds;
  reader.SkipLine();
  info.AnsiEnabled = reader.ReadText() == "GR";
  return DropFileError::None;
}

void SettleNames(CallInfo& info, bool doorSys) {
  info.SysopFirstName = ProperName(info.SysopFirstName);
  info.SysopLastName = ProperName(info.SysopLastName);
  info.UserFirstName = ProperName(info.UserFirstName);
  info.UserLastName = ProperName(info.UserLastName);
  if (doorSys) {
    info.SysopName = ProperName(info.SysopName);
    info.UserName = ProperName(info.UserName);
  } else {
    info.SysopName = Cut(info.SysopFirstName + " " + info.SysopLastName, kTextField);
    info.UserName = Cut(info.UserFirstName + " " + info.UserLastName, kTextField);
  }
  info.BbsName = ProperName(info.BbsName);
  info.UserLocation = ProperName(info.UserLocation);
}

std::string ProperName(std::string_view text) {
  std::string out(text);
  for (size_t i = 1; i < out.size(); ++i) {
    char before = out[i - 1];
    out[i] = IsLetter(before) || before == '\'' ? Lower(out[i]) : Upper(out[i]);
  }
  std::string upper = out;
  for (char& c : upper) c = Upper(c);
  size_t bbs = upper.find("BBS");
  if (bbs != std::string::npos) out.replace(bbs, 3, "BBS");
  if (!out.empty()) out[0] = Upper(out[0]);
  return out;
}

bool FileExists(std::string_view fileName) {
  host::DosFile file;
  if (file.TryOpen(fileName, host::DosFile::Mode::ReadOnly, 1) != 0) return false;
  file.Close();
  return true;
}

namespace {

// Reads the drop file the command line names into `info`; false when it
// cannot be opened.
bool ReadDropFile(const CommandLine& cl, CallInfo& info, DropFileError& error) {
  host::TextReader text;
  if (text.TryOpen(DropFileName(cl)) != 0) return false;
  DropFileReader reader([&text](std::string& line) { return text.ReadLine(line); });
  error = cl.ForceDoorSys ? ReadDoorSys(reader, info) : ReadDorinfo(reader, info);
  text.Close();
  return true;
}

}  // namespace

host::ConsoleKind ConsoleKindFor(bool local) {
  return local ? host::ConsoleKind::Auto : host::ConsoleKind::Device;
}

CallPreview PreviewCall(const std::vector<std::string>& args) {
  CallPreview preview;
  CommandLine cl = ParseCommandLine(args);
  if (!cl.HasParameters && !FileExists("DORINFO1.DEF")) return preview;
  CallInfo info;
  DropFileError error = DropFileError::None;
  if (!ReadDropFile(cl, info, error)) return preview;
  // The port comes before any number line, so even a broken file tells it.
  preview.DropFileRead = true;
  preview.Local = info.ComPort == 0;
  return preview;
}

// ---- InitDorvik ------------------------------------------------------------------

void Kit::InitDorvik(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  InitDorvik(args);
}

void Kit::EndWithScreen(const std::vector<ScreenLine>& lines, bool removeHandler) {
  if (removeHandler) RemoveExitHandler();
  for (const ScreenLine& line : lines) WriteConsoleScreenLine(line);
  host::EndProgram(0);
}

void Kit::InitDorvik(const std::vector<std::string>& args) {
  // 1. The end-of-program handler first, then the start values.
  InstallExitHandler();
  Info = CallInfo{};

  // 2. No parameters and no DORINFO1.DEF here: the usage screen.
  CommandLine cl = ParseCommandLine(args);
  if (!cl.HasParameters && !FileExists("DORINFO1.DEF")) {
    EndWithScreen(
        {
            {{9, " Dorvik Error: No parameters specified!"}},
            {{1, Rule()}},
            {{15, " Basic Dorvik parameters (refer to doc file for more):"}},
            {{15, ""}},
            {{15, "  -P        Specify path to your dropfiles (*MUST* be used!)"}},
            {{15, "  -N<#>     Specify node, replace <#> with the number"}},
            {{15, "  -1        Force DORINFO1.DEF (do not use DORINFO2.DEF for node 2, etc.)"}},
            {{15, "  -!        Force DOOR.SYS usage"}},
            {{15, "  -@<x>     Force multitasker, replace <x> with one of the following:"}},
            {{15, "             D = DESQview       W = Windows     N = NetWare"}},
            {{15, "             2 = DoubleDOS      O = OS/2        X = Force NO detection"}},
            {{15, "            If you don't use this parameter, the multitasker will be detected"}},
            {{15, "  -S<###>   Releace timeslice every <###>/100ths of a second (default is"}},
            {{15, "             100/100ths, or every 1 second.  If this door is running slow,"}},
            {{15, "             play around with this (should speed it up).  Or use the F9 key."}},
            {{1, Rule()}},
        },
        true);
  }

  // 3. Parameters.
  Info.NodeNumber = cl.NodeNumber;
  Info.DropPath = cl.DropPath;
  Info.SliceInterval = cl.SliceInterval;

  // 4. Multitasker.
  DetectTasker(cl.ForcedTasker);

  // 5.-6. The drop file.
  std::string fileName = DropFileName(cl);
  host::TextReader text;
  if (text.TryOpen(fileName) != 0) {
    EndWithScreen(
        {
            {{9, " Dorvik Error: Dropfile not found"}},
            {{1, Rule()}},
            {{9, " \xFE "}, {15, "Cannot find " + Info.DropPath + DropFileBaseName(cl) + "!"}},
            {{9, " \xFE "},
             {15, "Please ensure that you specify the correct path with the -P parameter"}},
            {{1, Rule()}},
        },
        true);
  }

  // 7. Call start values.
  Info.Initialised = true;
  Info.InChat = false;
  double now = ClockSeconds();
  Info.CallStart = now;
  Info.InactivityLimit = 120;
  Info.TimeAllowed = 3600;
  Info.LastStatusTime = now;
  Info.StatusMode = 1;
  Info.LastSliceTime = now;
  Info.BbsName.clear();
  Info.SysopFirstName.clear();
  Info.SysopLastName.clear();
  Info.UserFirstName.clear();
  Info.UserLastName.clear();
  Info.UserLocation.clear();
  Info.AnsiEnabled = true;
  Info.SecurityLevel = 0;

  // 8.-9. Read it.
  DropFileReader reader([&text](std::string& line) { return text.ReadLine(line); });
  DropFileError error = cl.ForceDoorSys ? ReadDoorSys(reader, Info) : ReadDorinfo(reader, Info);
  text.Close();
  // Now the kind of call is known, and with it whose console this is.
  if (!console_) OpenConsoleOfKind(ConsoleKindFor(IsLocal()));
  if (error != DropFileError::None) host::RunTimeError(kInvalidNumericFormat, fileName);

  // 10. Names.
  SettleNames(Info, cl.ForceDoorSys);

  // 11. Terminal state; the door's window is rows 1-23 under the status bar.
  Screen().SetWindow(1, 1, host::kScreenColumns, 23);
  ResetTerminalState();

  // 12. The caller's line.
  if (!IsLocal()) {
    Info.FossilPort = static_cast<int16_t>(Info.ComPort - 1);
    if (!FossilInit(Info.FossilPort)) {
      EndWithScreen(
          {
              {{9, " Dorvik Error: FOSSIL Initialization Failed"}},
              {{1, Rule()}},
              {{9, " \xFE "}, {15, "Cannot initialize your FOSSIL driver"}},
              {{9, " \xFE "}, {15, "Please ensure that BNU, X00, or a compatible driver is installed"}},
              {{1, Rule()}},
          },
          false);
    }
    FossilSetLine(Info.FossilPort, Info.Bps);
  }

  // 13. Finish.
  SendLine(" ");
  if (StatusDue()) RefreshStatus();
  Screen().SetAttribute(7);
  SetForeground(7);
  SetBackground(0);
}

}  // namespace doorkit
