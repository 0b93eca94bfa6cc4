/*
 * Finds the drop file a BBS left, parses it into a CallInfo and tidies the names in it.
 * OpenDropFile picks the file and its format, ReadDropFile wraps the open text in a DropFileReader
 * and hands it to the parser for that format, and the caller runs SettleNames afterwards. The
 * parsers go by position: each read uses up a whole line, so the order of the calls is the file's
 * layout, and a read added or dropped shifts the fields after it. A bad number stops a parser at
 * once and leaves the fields stored so far in the record.
 */
#include "doorkit/drop_file.h"

#include <cstdint>
#include <memory>

#include "common/text.h"
#include "doorkit/numbers.h"
#include "host/dos_file.h"

namespace doorkit {
namespace {

using common::IsBlank;
using common::IsDigit;

// The DOS string a text line of a drop file was kept in.
constexpr size_t kTextField = 50;

std::string Cut(std::string text, size_t most) {
  if (text.size() > most) text.resize(most);
  return text;
}

// "COM2" and "COM2:" give 2; the fourth character alone counts.
int16_t PortNumber(const std::string& line) {
  // "COM0:" gives 0, which PreviewCall takes for a local call; a line with no digit in this place
  // gives -1, which it does not.
  if (line.size() < 4 || !IsDigit(line[3])) return -1;
  return static_cast<int16_t>(line[3] - '0');
}

// "38400 BAUD,N,8,1": the leading digits, 32-bit, kept to their low 16 bits.
uint16_t LeadingSpeed(const std::string& line) {
  uint32_t value = 0;
  size_t i = 0;
  for (; i < line.size() && IsDigit(line[i]); ++i)
    value = value * 10 + static_cast<uint32_t>(line[i] - '0');
  // The test is on the count of digits, not on the value, so "0" gives 0 while an empty line gives
  // 65535.
  if (i == 0) return 0xFFFF;  // no digits reads as -1
  return static_cast<uint16_t>(value & 0xFFFF);
}

// Reads a token as a 16-bit field. No token, which happens only at the end of the file, counts as
// 0 and succeeds; -1 is stored as 65535. On a bad number `out` keeps its old value.
bool ReadWord(DropFileReader& reader, uint16_t& out) {
  std::string token = reader.ReadToken();
  int32_t value = 0;
  if (!token.empty() && !ParseLong(token, value)) return false;
  out = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
  return true;
}

bool ReadRealToken(DropFileReader& reader, double& out) {
  std::string token = reader.ReadToken();
  // Zeroed first, so a missing token succeeds with 0.
  out = 0;
  return token.empty() || ParseReal(token, out);
}

// A line's text without the blanks around it.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// One whole line as a number; an empty line is 0.
bool ReadNumberLine(DropFileReader& reader, int32_t& out) {
  // The trimmed view points into `line`, so the text has to stay in a named string until it has
  // been parsed.
  std::string line = reader.ReadText();
  std::string_view text = Trimmed(line);
  out = 0;
  return text.empty() || ParseLong(text, out);
}

bool ReadRealLine(DropFileReader& reader, double& out) {
  std::string line = reader.ReadText();
  std::string_view text = Trimmed(line);
  out = 0;
  return text.empty() || ParseReal(text, out);
}

// Keeps the low 16 bits, as the record's rate and security level are 16-bit: 38400 stays as it is,
// 115200 becomes 115200 - 65536 = 49664.
uint16_t LowBits(int32_t value) {
  return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
}

bool IsLockedRateFlag(std::string_view token) {
  return token.size() == 1 &&
         (common::UpperChar(token[0]) == 'Y' || common::UpperChar(token[0]) == 'N');
}

}  // namespace

DropFileReader DropFileReader::FromLines(std::vector<std::string> lines) {
  // The lines and the position sit behind shared pointers because a std::function may be copied:
  // the copies then go on from one common position, and the lines live as long as the last of
  // them.
  auto shared = std::make_shared<std::vector<std::string>>(std::move(lines));
  auto next = std::make_shared<size_t>(0);
  return DropFileReader([shared, next](std::string& line) {
    if (*next >= shared->size()) return false;
    line = (*shared)[(*next)++];
    return true;
  });
}

bool DropFileReader::Load() {
  // A line that is loaded but not yet used up is kept, so calling this twice loses nothing. Once
  // the source has reported its end it is not asked again.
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
  // Marks the line as used up, so the next read loads a new one; what lies beyond the 50
  // characters is dropped, not left for the next field.
  loaded_ = false;
  return Cut(current_.substr(pos_), kTextField);
}

void DropFileReader::SkipLine() {
  if (Load()) loaded_ = false;
}

std::string DropFileReader::ReadToken() {
  while (Load()) {
    while (pos_ < current_.size() && IsBlank(current_[pos_])) ++pos_;
    // Only blanks were left on this line, so the search goes on in the next one; an empty line
    // therefore never yields an empty token.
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
  // Only the first character counts: "1" and "3" turn ANSI on, while "0", "2" or an empty line
  // leave it off.
  info.AnsiEnabled = !graphics.empty() && (graphics[0] == '1' || graphics[0] == '3');
  if (!ReadWord(reader, info.SecurityLevel)) return DropFileError::BadNumber;
  double minutes = 0;
  if (!ReadRealToken(reader, minutes)) return DropFileError::BadNumber;
  // The file gives minutes and the record holds seconds: 45 becomes 2700.
  info.TimeAllowed = minutes * 60;
  return DropFileError::None;
}

DropFileError ReadDoorSys(DropFileReader& reader, CallInfo& info) {
  info.ComPort = PortNumber(reader.ReadText());
  std::string rateLine = reader.ReadText();
  // The loop counters here and below are the numbers of the skipped lines in DOOR.SYS; only the
  // number of turns matters to the code.
  for (int i = 3; i <= 4; ++i) reader.SkipLine();
  std::string speed = reader.ReadToken();
  if (IsLockedRateFlag(speed)) {
    // The 31-line form: the rate is the caller's, on line 2.
    DropFileReader rate = DropFileReader::FromLines({rateLine});
    if (!ReadWord(rate, info.Bps)) return DropFileError::BadNumber;
  } else {
    int32_t value = 0;
    if (!speed.empty() && !ParseLong(speed, value)) return DropFileError::BadNumber;
    info.Bps = LowBits(value);
  }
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
  // The match is exact: "gr", or "GR" with a blank after it, leaves ANSI off.
  info.AnsiEnabled = reader.ReadText() == "GR";
  return DropFileError::None;
}

DropFileError ReadDoor32(DropFileReader& reader, CallInfo& info) {
  int32_t commType = 0, handle = 0, bps = 0, security = 0, emulation = 0, node = 0;
  // The range is tested only after the parse has succeeded. Lines past the end of the file read as
  // empty and so as 0, which means that a file cut short is not reported as a bad number.
  if (!ReadNumberLine(reader, commType) || commType < 0 || commType > 2)
    return DropFileError::BadNumber;
  if (!ReadNumberLine(reader, handle)) return DropFileError::BadNumber;
  if (!ReadNumberLine(reader, bps)) return DropFileError::BadNumber;
  info.BbsName = reader.ReadText();
  reader.SkipLine();  // the user's record number
  std::string realName = reader.ReadText();
  std::string alias = reader.ReadText();
  // Trimming serves the test alone, so a real name of nothing but blanks gives way to the alias,
  // and the chosen name is stored with its blanks.
  info.UserName = Trimmed(realName).empty() ? alias : realName;
  if (!ReadNumberLine(reader, security)) return DropFileError::BadNumber;
  double minutes = 0;
  if (!ReadRealLine(reader, minutes)) return DropFileError::BadNumber;
  if (!ReadNumberLine(reader, emulation)) return DropFileError::BadNumber;
  if (!ReadNumberLine(reader, node)) return DropFileError::BadNumber;

  // A remote call is COM1 to the rest of the kit, so DORVIK_COM1 still
  // chooses its line.
  info.ComPort = commType == 0 ? 0 : 1;
  info.CommType = static_cast<int16_t>(commType);
  // A local call has no handle, whatever the file says; DropFileLine takes a negative one as none.
  info.CommHandle = commType == 0 ? -1 : handle;
  info.Bps = LowBits(bps);
  info.SecurityLevel = LowBits(security);
  info.TimeAllowed = minutes * 60;
  info.AnsiEnabled = emulation >= 1;
  // A node outside 1 to 32767 is ignored, and the number already in the record stays.
  if (node >= 1 && node <= INT16_MAX) info.NodeNumber = static_cast<int16_t>(node);
  return DropFileError::None;
}

DropFileError ReadDropFile(DropFileKind kind, DropFileReader& reader, CallInfo& info) {
  switch (kind) {
    case DropFileKind::DoorSys: return ReadDoorSys(reader, info);
    case DropFileKind::Door32: return ReadDoor32(reader, info);
    case DropFileKind::Dorinfo: break;
  }
  return ReadDorinfo(reader, info);
}

void SettleNames(CallInfo& info, DropFileKind kind) {
  bool doorSys = kind != DropFileKind::Dorinfo;  // the user's name comes whole
  // The parts are capitalised before they are joined, so JOHN and SMITH become "John Smith" below.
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

bool OpenDropFile(const CommandLine& cl, host::TextReader& text, DropFileKind& kind,
                  std::string& fileName) {
  // The order gives -3 precedence over -!, and DORINFOn.DEF is what remains when neither is set.
  kind = cl.ForceDoor32    ? DropFileKind::Door32
         : cl.ForceDoorSys ? DropFileKind::DoorSys
                           : DropFileKind::Dorinfo;
  fileName = DropFileName(cl);
  if (text.TryOpen(fileName) == 0) return true;
  // With -3 the first attempt was DOOR32.SYS already, so there is no second one. `kind` and
  // `fileName` change only after the fallback has opened, as a failure must still name the file
  // that was asked for.
  if (kind == DropFileKind::Door32 || text.TryOpen(Door32FileName(cl)) != 0) return false;
  kind = DropFileKind::Door32;
  fileName = Door32FileName(cl);
  return true;
}

DropFileError ReadDropFile(DropFileKind kind, host::TextReader& text, CallInfo& info) {
  // The reader holds a reference to `text`, so it must not outlive this call. The file is closed
  // after a bad number too.
  DropFileReader reader([&text](std::string& line) { return text.ReadLine(line); });
  DropFileError error = ReadDropFile(kind, reader, info);
  text.Close();
  return error;
}

bool ReadDropFile(const CommandLine& cl, CallInfo& info, DropFileError& error) {
  host::TextReader text;
  DropFileKind kind = DropFileKind::Dorinfo;
  std::string fileName;
  // `error` is left untouched when no file opens; it means something only after a true result.
  if (!OpenDropFile(cl, text, kind, fileName)) return false;
  error = ReadDropFile(kind, text, info);
  return true;
}

std::string ProperName(std::string_view text) {
  using common::LowerChar;
  using common::UpperChar;
  std::string out(text);
  // Starts at the second character, since each one is judged by its neighbour on the left: lower
  // case after a letter or an apostrophe, upper case after anything else. O'NEIL becomes O'neil
  // and 3RD becomes 3Rd. The first character is raised at the end.
  for (size_t i = 1; i < out.size(); ++i) {
    char before = out[i - 1];
    out[i] = common::IsLetter(before) || before == '\'' ? LowerChar(out[i]) : UpperChar(out[i]);
  }
  std::string upper = out;
  for (char& c : upper) c = UpperChar(c);
  // Searched in an upper-cased copy of the same length, so the position fits `out`. Only the first
  // match is restored, and it may lie inside a word: RIBBS becomes RiBBS.
  size_t bbs = upper.find("BBS");
  if (bbs != std::string::npos) out.replace(bbs, 3, "BBS");
  if (!out.empty()) out[0] = UpperChar(out[0]);
  return out;
}

bool FileOpens(std::string_view fileName) {
  host::DosFile file;
  // Only a probe: the file is closed again at once, and whoever wants its contents opens it anew.
  if (file.TryOpen(fileName, host::DosFile::Mode::ReadOnly, 1) != 0) return false;
  file.Close();
  return true;
}

}  // namespace doorkit
