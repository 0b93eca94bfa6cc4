#pragma once
// Dorvik, the door kit: the call record, the caller's line, the sysop's
// console, the call clock, the local ANSI emulation and the sysop's keys,
// in one object made in main and passed by reference.
//
// A door does:
//   doorkit::Kit kit(host::ProcessClock(), doorkit::SystemDevices());
//   kit.InitDorvik(argc, argv);         // may end the program itself
//   kit.Info.ProgramTitle = ...;
//   ... kit.WaitKey(), kit.SendString(...), kit.InputLine(...) ...
//   host::EndProgram(0);                // the kit's end handler releases the line
//
// The kit itself ends the program (exit code 0, through host::EndProgram) on
// time used up, carrier lost, inactivity and its start-up errors.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doorkit/call_info.h"
#include "doorkit/sysop_actions.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/line.h"
#include "host/speaker.h"

namespace doorkit {

class AnsiEmulation;
class AnsiMusic;
class ScreenSlots;
struct CommandLine;

// The kit's ANSI colour strings: 0-15 foreground by PC colour, 40 + b the PC
// background b, 16-39 empty. Every foreground entry resets the attributes.
extern const std::array<std::string_view, 48> ColorCodes;

// What the kit opens and how it waits; tests hand in fakes.
struct KitDevices {
  std::function<std::unique_ptr<host::Console>(host::ConsoleKind)> OpenConsole;
  // `dropFileLine` is the line kind the drop file names (DOOR32.SYS), used
  // when DORVIK_COM<n> names none; empty means stdin/stdout.
  std::function<std::unique_ptr<host::Line>(int comNumber, uint32_t bps,
                                            std::string_view dropFileLine, std::string* error)>
      OpenLine;
  std::function<std::unique_ptr<host::Speaker>()> OpenSpeaker;
  // Blocks until the line or the console has input, the clock is moved or
  // the timeout (seconds) passes; either pointer may be null.
  std::function<void(host::Line*, host::Console*, double timeoutSeconds)> WaitForInput;
};

// The host's real console, lines, speaker and waiting.
KitDevices SystemDevices();

// Before the kit starts: the command line and the drop file read ahead,
// acting on nothing, to learn whose keyboard the sysop console is.
struct CallPreview {
  bool DropFileRead = false;  // the drop file the command line names could be read
  bool Local = false;         // and it says ComPort 0
  int NodeNumber = 1;         // -N
  std::string UserName;       // the caller's name, as the kit settles it
};
CallPreview PreviewCall(const std::vector<std::string>& args);
// The console a call is watched on: a local call may use the terminal it
// runs in; a remote call only DORVIK_CONSOLE (its stdio may be the caller).
host::ConsoleKind ConsoleKindFor(bool local);

// Status bar helpers.
std::string TwoDigits(int32_t n);            // exactly two characters
std::string FormatTimeLeft(double seconds);  // HH:MM:SS, hours above 12 lose 12

class Kit {
 public:
  Kit(host::Clock& clock, KitDevices devices);
  ~Kit();
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  CallInfo Info;
  SysopActions Actions;
  // Input field colours of the line editors (the door sets them from its configuration).
  int FieldForeground = 15;
  int FieldBackground = 1;

  // ---- Start-up --------------------------------------------------------
  void InitDorvik(int argc, char** argv);
  void InitDorvik(const std::vector<std::string>& args);  // args without the program name
  // A console the program opened before InitDorvik (the door's
  // configuration dialog); the kit then keeps using it.
  void UseConsole(std::unique_ptr<host::Console> console);
  // For tests and tools: run on the given console and line (null: local
  // call) without reading a drop file; Info is used as it stands.
  void Attach(std::unique_ptr<host::Console> console, std::unique_ptr<host::Line> line);

  // ---- The FOSSIL driver over the caller's line -------------------------
  bool FossilInit(int port, std::string_view dropFileLine = {});
  void FossilSetLine(int port, uint16_t bps);
  void FossilSendChar(int port, uint8_t ch);
  int FossilReadChar(int port);  // -1 once the line is gone
  bool FossilDataReady(int port);
  bool FossilCarrier(int port);
  void FossilDeinit(int port);
  void FossilSetDtr(int port, bool raise);
  void FossilFlushOutput(int port);
  // Before work that may take long (a cleanup, a lock wait): what has been
  // shown leaves now, to the caller and the sysop, not when the door next waits.
  void ShowNow();
  static uint8_t LineByte(uint16_t bps);  // the FOSSIL line byte for a speed

  bool IsLocal() const { return Info.ComPort == 0; }
  bool CarrierPresent();
  void HangUp();
  void KitExitHandler();

  // ---- Key wait and call clock ------------------------------------------
  double ClockSeconds();
  double SecondsSince(double earlier);
  double TimeLeft();
  bool StatusDue();
  void RefreshStatus();
  uint8_t WaitKey();
  void StuffKey(uint8_t ch);

  // ---- Multitasker (detection gives type 0 on Linux) ---------------------
  void DetectTasker(char forcedTasker);  // 0: none forced
  bool SliceDue();
  void SliceTick();
  void ReleaseTimeSlice();

  // ---- Status bar (rows 24 and 25 of the local screen) -------------------
  void WriteStatusLine(int row, std::string_view text);  // row 1 or 2
  void WriteStatusText(int column, int row, uint8_t attribute, std::string_view text);
  // The two rows of status page `mode` (1..3) as RefreshStatus draws them.
  std::array<std::string, 2> StatusPage(int mode);

  // ---- Output to the caller and the local screen --------------------------
  void SendChar(uint8_t ch);
  void SendString(std::string_view text);
  void SendLine(std::string_view text);
  void SendRemote(std::string_view text);
  void ClearScreen();
  void MoveCursor(int column, int row);
  void ClearToEol();
  void SetForeground(int color);
  void SetBackground(int color);
  void SetColors(int foreground, int background);
  bool RemoteKeyReady();
  bool LocalKeyReady();
  void PauseMs(uint16_t ms);
  void CursorOn();
  void CursorOff();

  // ---- Line editors -------------------------------------------------------
  std::string InputLine(int maxLength, std::string_view initial);
  std::string InputNumber(std::string_view maxText, std::string_view initial);

  // ---- What the kit runs on ------------------------------------------------
  host::Clock& Clock() { return clock_; }
  host::Console& Console();  // the sysop's console (opened on first use)
  host::TextScreen& Screen() { return Console().Screen(); }
  host::Line* Line() { return line_.get(); }  // null in a local call
  host::Speaker& Speaker();
  AnsiEmulation& Emulation();
  AnsiMusic& Music();
  ScreenSlots& Slots();
  // Blocks for input or `timeoutSeconds` as the devices say (no spinning).
  void WaitForInput(host::Line* line, host::Console* console, double timeoutSeconds);

 private:
  void InstallExitHandler();
  void RemoveExitHandler();
  void OpenConsoleOfKind(host::ConsoleKind kind);
  void ResetTerminalState();
  // A console screen line: pieces of text, each in its console attribute.
  using ScreenLine = std::vector<std::pair<uint8_t, std::string>>;
  [[noreturn]] void EndWithScreen(const std::vector<ScreenLine>& lines, bool removeHandler);
  // The start-up's own parts.
  [[noreturn]] void EndWithUsage();
  [[noreturn]] void EndWithMissingDropFile(const CommandLine& commandLine);
  void StartCallValues();  // the call clock and the drop-file fields' start values
  void OpenCallersLine();  // a remote call's line, or the FOSSIL error screen
  void WriteConsoleScreenLine(const ScreenLine& pieces);
  // How long to sleep until SecondsSince(earlier) reaches `seconds` on the
  // tick clock (0 when it already has).
  double SleepUntilElapsed(double earlier, double seconds);
  void StatusPreamble();
  void SlicePreamble();
  void SaveColors();
  void RestoreColors();
  // Returns the scan code of a key to act on next (F9 left with one), else 0.
  uint8_t ActOnExtendedKey(uint8_t scanCode);
  // The line's watch while the caller takes no output (host::OutputWatch).
  void WatchLineOutput();
  double OutputStalled(bool progressed);

  host::Clock& clock_;
  KitDevices devices_;
  std::unique_ptr<host::Console> console_;
  std::unique_ptr<host::Line> line_;
  std::string lineError_;  // why the caller's line could not be opened
  std::unique_ptr<host::Speaker> speaker_;
  std::unique_ptr<AnsiMusic> music_;
  std::unique_ptr<AnsiEmulation> emulation_;
  std::unique_ptr<ScreenSlots> slots_;
  int exitToken_ = -1;
  int consoleExitToken_ = -1;
  bool inRefresh_ = false;
  bool ending_ = false;    // the end-of-program handler runs
  double stallStart_ = 0;  // when the caller last took output
  bool lineReleased_ = false;
  int savedFg_ = 7, savedBg_ = 0;
};

}  // namespace doorkit
