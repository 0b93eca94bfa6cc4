// The kit's start-up: the command line, the drop file, the console and the
// caller's line, in that order.

#include <string>
#include <vector>

#include "doorkit/command_line.h"
#include "doorkit/drop_file.h"
#include "doorkit/kit.h"
#include "host/caller_streams.h"
#include "host/dos_error.h"
#include "host/dos_file.h"
#include "host/exit.h"
#include "host/line.h"
#include "host/sysop_log.h"

namespace doorkit {
namespace {

std::string Rule() { return std::string(79, '\xC4'); }

// Without parameters the door still runs when DORINFO1.DEF is at hand.
bool UsageWanted(const CommandLine& cl) { return !cl.HasParameters && !FileOpens("DORINFO1.DEF"); }

// The line DOOR32.SYS hands over: its descriptor when the door inherited it,
// else "" (stdin/stdout).
std::string DropFileLine(const CallInfo& info) {
  // A handle that is not an inherited descriptor is passed over rather than reported, and the
  // empty result lets the line fall back. Type 2 with handle 5 gives "telnet:5", type 1 gives
  // "fd:5".
  if (info.CommType < 1 || info.CommHandle < 0 || !host::InheritedDescriptor(info.CommHandle))
    return "";
  return (info.CommType == 2 ? "telnet:" : "fd:") + std::to_string(info.CommHandle);
}

}  // namespace

// On a remote call stdin and stdout may belong to the caller, so the sysop's console is then asked
// for as a device and not chosen automatically.
host::ConsoleKind ConsoleKindFor(bool local) {
  return local ? host::ConsoleKind::Auto : host::ConsoleKind::Device;
}

// Goes through the first steps of InitDorvik on a record of its own, without ending the program or
// touching a kit. When the usage screen is due or no drop file opens, it returns early with just
// the node number filled in.
CallPreview PreviewCall(const std::vector<std::string>& args) {
  CallPreview preview;
  CommandLine cl = ParseCommandLine(args);
  preview.NodeNumber = cl.NodeNumber;
  if (UsageWanted(cl)) return preview;
  host::TextReader text;
  DropFileKind kind = DropFileKind::Dorinfo;
  std::string fileName;
  if (!OpenDropFile(cl, text, kind, fileName)) return preview;
  CallInfo info;
  // The error result is dropped on purpose: a bad number leaves the fields read before it, which
  // are good enough for a preview. InitDorvik reads the file again and ends the program on that
  // error.
  ReadDropFile(kind, text, info);
  // The port comes before any number line, so even a broken file tells it.
  preview.DropFileRead = true;
  preview.Local = info.ComPort == 0;
  SettleNames(info, kind);
  preview.UserName = info.UserName;
  return preview;
}

void Kit::InitDorvik(int argc, char** argv) {
  std::vector<std::string> args;
  // Starts at 1 to leave out the program's own name.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  InitDorvik(args);
}

// Ends the program, and callers depend on that: InitDorvik and OpenCallersLine carry on below
// their calls with no return. The usage and missing-file screens take the exit handler out, as the
// caller's line has not been opened by then; the failed line leaves it in.
void Kit::EndWithScreen(const std::vector<ScreenLine>& lines, bool removeHandler) {
  if (removeHandler) RemoveExitHandler();
  for (const ScreenLine& line : lines) WriteConsoleScreenLine(line);
  host::EndProgram(0);
}

void Kit::EndWithUsage() {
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
          {{15, "  -3        Force DOOR32.SYS usage"}},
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

// Reads the path from Info, so DropPath must be stored before this is called. It names the file
// the command line selected, even though DOOR32.SYS may have been tried after it.
void Kit::EndWithMissingDropFile(const CommandLine& cl) {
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

// Gives the call its start values and must run before the drop file is read, or it would wipe what
// was read. It leaves NodeNumber, DropPath and SliceInterval alone, because InitDorvik has set
// them by then.
void Kit::StartCallValues() {
  Info.Initialised = true;
  Info.InChat = false;
  // One clock reading serves all three time stamps, so they start out equal.
  double now = ClockSeconds();
  Info.CallStart = now;
  Info.InactivityLimit = 120;
  // In seconds, one hour; the drop file's own time replaces it.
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
}

void Kit::OpenCallersLine() {
  // Ports count from 0 here and from 1 in the drop file: COM2 gives 1, and FossilInit adds the 1
  // back when it opens the line.
  Info.FossilPort = static_cast<int16_t>(Info.ComPort - 1);
  if (!FossilInit(Info.FossilPort, DropFileLine(Info))) {
    std::vector<ScreenLine> screen = {
        {{9, " Dorvik Error: FOSSIL Initialization Failed"}},
        {{1, Rule()}},
        {{9, " \xFE "}, {15, "Cannot initialize your FOSSIL driver"}},
        {{9, " \xFE "}, {15, "Please ensure that BNU, X00, or a compatible driver is installed"}},
        {{1, Rule()}},
    };
    // The host's reason (a refused connection, a missing device) first.
    if (!lineError_.empty()) screen.insert(screen.begin() + 2, {{9, " \xFE "}, {15, lineError_}});
    EndWithScreen(screen, false);
  }
  // Reached only with an open line, because the failure branch ends the program.
  FossilSetLine(Info.FossilPort, Info.Bps);
}

void Kit::InitDorvik(const std::vector<std::string>& args) {
  // The end-of-program handler before anything that may end the program.
  InstallExitHandler();
  // Clears whatever an earlier call left, before the command line's values go in.
  Info = CallInfo{};

  CommandLine cl = ParseCommandLine(args);
  if (UsageWanted(cl)) EndWithUsage();
  Info.NodeNumber = cl.NodeNumber;
  // The caller's name is not known yet; setting the node now lets log entries made during the next
  // steps carry it.
  host::SetLogCall(Info.NodeNumber, "");
  Info.DropPath = cl.DropPath;
  Info.SliceInterval = cl.SliceInterval;
  DetectTasker(cl.ForcedTasker);

  host::TextReader text;
  DropFileKind kind = DropFileKind::Dorinfo;
  std::string fileName;
  if (!OpenDropFile(cl, text, kind, fileName)) EndWithMissingDropFile(cl);
  StartCallValues();
  // The error is only kept here and acted on further down, once the log knows the caller and the
  // console is open.
  DropFileError error = ReadDropFile(kind, text, Info);
  // Now the kind of call is known, and with it whose console this is and
  // whether stdio may be the caller's.
  if (!IsLocal()) host::MarkRemoteCall();
  // Set again with the name as the file spells it, so that a run-time error just below is logged
  // under this caller; DOOR32.SYS may have changed the node as well.
  host::SetLogCall(Info.NodeNumber, Info.UserName);
  // A console that is already there is kept.
  if (!console_) OpenConsoleOfKind(ConsoleKindFor(IsLocal()));
  if (error != DropFileError::None) host::RunTimeError(host::kDosInvalidNumericFormat, fileName);
  SettleNames(Info, kind);
  // The third time, now with the capitalised name.
  host::SetLogCall(Info.NodeNumber, Info.UserName);

  // The door's window is rows 1-23, above the status bar.
  Screen().SetWindow(1, 1, host::kScreenColumns, 23);
  ResetTerminalState();
  // Comes after the console and its window, since a line that fails to open puts an error screen
  // on the console.
  if (!IsLocal()) OpenCallersLine();
  // A local call opens no line here, so the pointer may be null.
  if (line_) host::AddCallersLineFd(line_->PollFd());

  SendLine(" ");
  if (StatusDue()) RefreshStatus();
  // Attribute 7 is light grey on black, the same pair that the next two calls set as foreground 7
  // and background 0.
  Screen().SetAttribute(7);
  SetForeground(7);
  SetBackground(0);
}

}  // namespace doorkit
