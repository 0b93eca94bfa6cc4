#include "door/door_app.h"

#include <memory>
#include <string>
#include <vector>

#include "common/busy_wait.h"
#include "common/text.h"
#include "data/data_cleanup.h"
#include "door/screens.h"
#include "door/setup_child.h"
#include "door/user_limit.h"
#include "doorkit/drop_file.h"
#include "doorkit/escape_sequence.h"
#include "doorkit/kit.h"
#include "host/caller_streams.h"
#include "host/console.h"
#include "host/exit.h"
#include "host/sysop_log.h"

namespace door {
namespace {

constexpr std::string_view kReset = "\x1b[0m";
constexpr double kConfigWaitSeconds = 5.0;
constexpr std::string_view kLogName = "PLARK.LOG";

// The kit's output, for the data layer's 2000-caller screen.
class DoorLineOutput : public LineOutput {
 public:
  explicit DoorLineOutput(Door& door) : door_(door) {}
  void ClearScreen() override { door_.kit.ClearScreen(); }
  void ShowLine(std::string_view text) override { door_.out.ShowLine(text); }

 private:
  Door& door_;
};

// The configuration dialog writes on the sysop's console only; a console
// without a screen sends its lines to stderr.
class DialogConsole {
 public:
  explicit DialogConsole(host::Console& console) : console_(console) {}
  void Write(std::string_view text) {
    if (console_.Headless()) {
      pending_ += text;
      return;
    }
    console_.Screen().Write(text);
    console_.Present();
  }
  void WriteLine(std::string_view text) {
    if (console_.Headless()) {
      host::WriteConsoleLine(pending_ + std::string(text));
      pending_.clear();
      return;
    }
    host::LogEvent(text);
    Write(text);
    Write("\r\n");
  }
  // The prompt is shown before the wait, even on stderr.
  void FlushPending() {
    if (console_.Headless() && !pending_.empty()) {
      host::WriteConsoleLine(pending_);
      pending_.clear();
      promptOnOwnLine_ = true;
    }
  }
  void EndPromptLine() {
    if (promptOnOwnLine_) return;  // stderr already has the prompt on its own line
    WriteLine("");
  }

 private:
  host::Console& console_;
  std::string pending_;
  bool promptOnOwnLine_ = false;
};

// Waits for a key on the sysop's console for up to 5 seconds of the call's
// clock, blocking between readings.
bool WaitForConsoleKey(host::Console& console, host::Clock& clock, double seconds) {
  const double start = clock.Monotonic();
  for (;;) {
    if (!console.Headless() && console.KeyReady()) return true;
    double left = seconds - (clock.Monotonic() - start);
    if (left <= 0) return false;
    host::WaitForInput(nullptr, console.Headless() ? nullptr : &console, left);
  }
}

[[noreturn]] void ConfigurationDialog(const doorkit::CallPreview& preview, host::Clock& clock) {
  // Keys that can start a program are read only from a console known to be
  // the sysop's: DORVIK_CONSOLE, or the terminal of a call the drop file
  // says is local. Otherwise the console is headless and the dialog times out.
  std::unique_ptr<host::Console> console =
      host::OpenConsole(doorkit::ConsoleKindFor(preview.DropFileRead && preview.Local));
  host::Console& con = *console;
  host::PushExitHandler([&con] {
    con.Present();
    con.Close();
  });
  DialogConsole out(con);
  const std::string pleaseRun = "Please run PLSETUP.EXE before running Pollark";

  out.WriteLine("Configuration file not found.");
  out.Write("Run PLSETUP.EXE now? (Y/n) ");
  out.FlushPending();
  bool pressed = WaitForConsoleKey(con, clock, kConfigWaitSeconds);
  out.EndPromptLine();
  if (!pressed) {
    out.WriteLine("Keyboard timeout -- aborting");
    out.WriteLine(pleaseRun);
    host::EndProgram(0);
  }
  host::KeyWord key = con.ReadKey();
  char ch = static_cast<char>(key & 0xFF);
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  if (ch == '\r' || ch == 'Y') {
    if (RunSetupChild(con)) host::EndProgram(0);
    out.WriteLine("Cannot run PLSETUP.EXE (not enough memory or file not found)");
    out.WriteLine(pleaseRun);
    host::EndProgram(0);
  }
  out.WriteLine(pleaseRun);
  host::EndProgram(0);
}

// A caller whose drop file says no ANSI is asked.
void SettleAnsi(doorkit::Kit& kit, TextOutput& out) {
  if (kit.Info.AnsiEnabled) return;
  out.ShowText("ANSI emulation not detected.  Do you have ANSI? (y/n)");
  for (;;) {
    uint8_t key = kit.WaitKey();
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 32);
    if (key == 'N') {
      out.ShowLine("");
      out.ShowLine("ANSI graphics are required to use Pollark.  Returning to BBS...");
      host::EndProgram(0);
    }
    if (key == 'Y') break;
  }
  kit.Info.AnsiEnabled = true;
}

void ShowContinuePrompt(Door& door) {
  const ColorSet& c = door.colors;
  door.out.ShowText("\x1b[18;1H\x1b[28C" + c.NormalColor + "press " + c.BorderColor + "[" +
                    c.HighlightColor + "enter" + c.BorderColor + "] " + c.NormalColor +
                    "to continue" + std::string(kReset));
  doorkit::WaitForAnyKey(door.kit);
}

// DOOR.SYS names no BBS: the goodbye then says where the caller goes anyway.
std::string ReturnTarget(const std::string& bbsName) {
  std::string name = doorkit::ProperName(bbsName);
  if (name.find_first_not_of(" \t") == std::string::npos) return "the BBS";
  return name;
}

[[noreturn]] void NormalEnd(Door& door) {
  const ColorSet& c = door.colors;
  doorkit::Kit& kit = door.kit;
  // A cleanup another node was killed in would cut a record saved now.
  data::FinishInterruptedCleanup(door.files.Users, door.files.Booths);
  data::SaveUser(door.files.Users, door.caller, kit.Clock());
  // The booth file stays open through the cleanup: the callers' Voted bytes
  // move down with their records.
  door.files.Answers.Close();
  kit.ClearScreen();
  door.out.ShowLine(c.BorderColor + "\xC4\xC4" + c.HighlightColor + "[" + c.NormalColor +
                    ProgramTitle() + c.HighlightColor + "]" + c.BorderColor +
                    std::string(59, '\xC4'));
  door.out.ShowLine(c.HighlightColor + " \xFE " + c.NormalColor + "Performing userfile cleanup");
  kit.ShowNow();
  data::CleanupUsers(door.files.Users, door.files.Booths, door.config.InactivityDays, kit.Clock());
  door.files.Booths.Close();
  door.files.Users.Close();
  door.out.ShowLine(c.HighlightColor + " \xFE " + c.NormalColor + "Returning to " +
                    ReturnTarget(kit.Info.BbsName));
  door.out.ShowLine(c.HighlightColor + " \xFE " + c.NormalColor + "Please wait...");
  door.out.ShowLine(c.BorderColor + std::string(79, '\xC4'));
  kit.ShowNow();
  host::EndProgram(0);
}

}  // namespace

std::string ProgramTitle() { return "Pollark v" + std::string(kVersion); }

Door::Door(doorkit::Kit& kitRef, const data::ConfigRecord& configRef)
    : kit(kitRef), config(configRef), colors(BuildColors(configRef)), out(kitRef, colors) {}

bool AskYesNo(Door& door) {
  for (;;) {
    uint8_t key = door.kit.WaitKey();
    if (key >= 'a' && key <= 'z') key = static_cast<uint8_t>(key - 32);
    if (key == 'Y' || key == '\r') return true;
    if (key == 'N') return false;
  }
}

std::string YesNo(const ColorSet& c) {
  return c.BorderColor + "(" + c.HighlightColor + "Y" + c.BorderColor + "/" + c.HighlightColor +
         "n" + c.BorderColor + ")";
}

void BlankHeaders(Door& door) {
  door.out.ShowCentered(std::string(74, ' '), 5);
  door.out.ShowCentered(std::string(74, ' '), 6);
}

void Pause(Door& door, uint16_t milliseconds) {
  door.kit.Console().Present();
  common::BusyWait(milliseconds, door.kit.Clock());
}

std::string PromptFrameLine(const ColorSet& colors) {
  return colors.BorderColor + "\xDA\xB4" + std::string(13, ' ') + "\xC3" + std::string(63, '\xC4') +
         "\xBF";
}

std::string TwoDigitNumber(int32_t n) { return common::ZeroPad(n, 2); }

void ReadBoothIntoBuffer(Door& door, uint32_t record) {
  data::BoothWithAnswers read = data::ReadBoothAndAnswers(door.files, record);
  door.booth = read.Booth;
  door.answers = std::move(read.Answers);
}

bool MayAddTopics(const Door& door) {
  return door.kit.Info.SecurityLevel >= door.config.MinSecToAdd;
}

void StartVisit(Door& door, const std::vector<std::string>& args) {
  doorkit::Kit& kit = door.kit;
  // The kit reads the command line and the drop file.
  kit.InitDorvik(args);
  kit.Info.ProgramTitle = ProgramTitle();

  // ANSI, cursor keys, colours (built with the Door).
  SettleAnsi(kit, door.out);
  kit.Info.ArrowKeysAsAnsi = true;
  kit.FieldForeground = door.colors.InputColorValue;
  kit.FieldBackground = door.colors.InputBackValue;

  // The status bar, then a clean screen in the door's colours.
  kit.RefreshStatus();
  door.out.ShowText(kReset);
  kit.ClearScreen();

  // The data files and the caller.
  data::OpenDataFiles(door.files);
  DoorLineOutput lineOutput(door);
  AdmitCaller(door.files.Users, door.caller, kit.Info.UserName, kit.Clock(), lineOutput);

  ShowTitleScreen(door.out);
}

void RunDoor(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  host::Clock& clock = host::ProcessClock();
  host::OpenSysopLog(kLogName);
  // A remote call's stdio may be the caller's terminal: known before the
  // first error the configuration can give.
  doorkit::CallPreview preview = doorkit::PreviewCall(args);
  if (preview.DropFileRead && !preview.Local) host::MarkRemoteCall();
  host::SetLogCall(preview.NodeNumber, preview.UserName);

  // The configuration, or the offer to run the setup. A save a killed setup
  // left half done goes first; PLARK.CFG is whole either way.
  data::RemoveInterruptedSave();
  data::ConfigRecord config;
  if (data::LoadDoorConfig(config) == data::DoorConfigLoad::NotFound)
    ConfigurationDialog(preview, clock);

  // The kit, the caller, the title.
  doorkit::Kit kit(clock, doorkit::SystemDevices());
  Door door(kit, config);
  StartVisit(door, args);
  ShowContinuePrompt(door);
  MainMenu(door);
  NormalEnd(door);
}

}  // namespace door
