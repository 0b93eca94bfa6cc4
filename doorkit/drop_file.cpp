#include "doorkit/drop_file.h"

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

}  // namespace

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

DropFileError ReadDropFile(const CommandLine& cl, host::TextReader& text, CallInfo& info) {
  DropFileReader reader([&text](std::string& line) { return text.ReadLine(line); });
  DropFileError error = cl.ForceDoorSys ? ReadDoorSys(reader, info) : ReadDorinfo(reader, info);
  text.Close();
  return error;
}

bool ReadDropFile(const CommandLine& cl, CallInfo& info, DropFileError& error) {
  host::TextReader text;
  if (text.TryOpen(DropFileName(cl)) != 0) return false;
  error = ReadDropFile(cl, text, info);
  return true;
}

std::string ProperName(std::string_view text) {
  using common::LowerChar;
  using common::UpperChar;
  std::string out(text);
  for (size_t i = 1; i < out.size(); ++i) {
    char before = out[i - 1];
    out[i] = common::IsLetter(before) || before == '\'' ? LowerChar(out[i]) : UpperChar(out[i]);
  }
  std::string upper = out;
  for (char& c : upper) c = UpperChar(c);
  size_t bbs = upper.find("BBS");
  if (bbs != std::string::npos) out.replace(bbs, 3, "BBS");
  if (!out.empty()) out[0] = UpperChar(out[0]);
  return out;
}

bool FileOpens(std::string_view fileName) {
  host::DosFile file;
  if (file.TryOpen(fileName, host::DosFile::Mode::ReadOnly, 1) != 0) return false;
  file.Close();
  return true;
}

}  // namespace doorkit
