// The command line and both drop files: any arguments, any DORINFOn.DEF or
// DOOR.SYS. The parser alone sees the arguments as given; InitDorvik on a
// kit of fakes sees them with every -P pointed at the scratch directory, so
// the drop file it looks for is the one the input holds. Every start either
// fills CallInfo within its field sizes or ends the program (usage, missing
// file, FOSSIL or input error screens).
//
// Input: arguments one per line, part separator, the drop file; a first
// byte 'X' leaves the drop file out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/command_line.h"
#include "doorkit/drop_file.h"
#include "doorkit/kit.h"
#include "fuzz_support.h"
#include "host/speaker.h"
#include "tests/unit/kit_fakes.h"

namespace {

class SilentSpeaker : public host::Speaker {
 public:
  void Tone(double, double) override {}
  void Rest(double) override {}
};

std::vector<std::string> Lines(std::string_view text, size_t most) {
  std::vector<std::string> out;
  while (!text.empty() && out.size() < most) {
    size_t end = text.find('\n');
    out.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

void CheckInfo(const doorkit::CallInfo& info) {
  for (const std::string* field : {&info.DropPath, &info.BbsName, &info.SysopFirstName,
                                   &info.SysopLastName, &info.UserFirstName, &info.UserLastName,
                                   &info.UserLocation, &info.SysopName, &info.UserName})
    FUZZ_CHECK(field->size() <= 50);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterScratchDir();
  auto parts = fuzz::SplitParts(data, size, 2);
  std::vector<std::string> args = Lines(parts[0], 12);

  // The parser and the file name on the arguments as they came.
  doorkit::CommandLine raw = doorkit::ParseCommandLine(args);
  FUZZ_CHECK(raw.DropPath.size() <= 49);
  std::string rawName = doorkit::DropFileName(raw);
  (void)rawName;

  // The reader alone, line by line.
  {
    doorkit::CallInfo info;
    auto reader = doorkit::DropFileReader::FromLines(Lines(parts[1], 64));
    if (doorkit::ReadDorinfo(reader, info) == doorkit::DropFileError::None) {
      doorkit::SettleNames(info, doorkit::DropFileKind::Dorinfo);
      CheckInfo(info);
    }
    doorkit::CallInfo sysInfo;
    auto sysReader = doorkit::DropFileReader::FromLines(Lines(parts[1], 64));
    if (doorkit::ReadDoorSys(sysReader, sysInfo) == doorkit::DropFileError::None) {
      doorkit::SettleNames(sysInfo, doorkit::DropFileKind::DoorSys);
      CheckInfo(sysInfo);
    }
  }

  // The whole start-up in the scratch directory.
  for (std::string& arg : args)
    if (arg.size() >= 2 && (arg[1] == 'P' || arg[1] == 'p')) arg = "-P./";
  doorkit::CommandLine cl = doorkit::ParseCommandLine(args);
  fuzz::RemoveFile("DORINFO1.DEF");
  std::string fileName = doorkit::DropFileBaseName(cl);
  bool leaveOut = size > 0 && data[0] == 'X';
  if (!leaveOut && fileName.size() < 40) fuzz::WriteFile(fileName.c_str(), parts[1]);

  host::ManualClock clock({1995, 5, 14, 10, 0, 0, 0, 0});
  doorkit::KitDevices devices;
  devices.OpenConsole = [](host::ConsoleKind) { return std::make_unique<kittest::FakeConsole>(); };
  bool lineOpens = (size & 2) == 0;
  devices.OpenLine = [lineOpens](int, uint32_t, std::string_view,
                                 std::string*) -> std::unique_ptr<host::Line> {
    if (!lineOpens) return nullptr;
    return std::make_unique<kittest::FakeLine>();
  };
  devices.OpenSpeaker = [] { return std::make_unique<SilentSpeaker>(); };
  devices.WaitForInput = [&clock](host::Line*, host::Console*, double timeout) {
    clock.Advance(timeout);
  };
  {
    doorkit::Kit kit(clock, devices);
    try {
      kit.InitDorvik(args);
      CheckInfo(kit.Info);
      FUZZ_CHECK(kit.Info.Initialised);
      kit.RefreshStatus();
      for (int page = 1; page <= 3; ++page) kit.StatusPage(page);
    } catch (const host::ProgramEnded& ended) {
      FUZZ_CHECK(ended.code == 0 || ended.code == 106 || ended.code == 100);
    }
  }
  if (!leaveOut && fileName.size() < 40) fuzz::RemoveFile(fileName.c_str());
  return 0;
}
