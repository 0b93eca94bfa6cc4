#include "doorkit/kit.h"

#include <utility>

#include "doorkit/ansi_emulation.h"
#include "doorkit/ansi_music.h"
#include "doorkit/screen_slots.h"
#include "host/cp437.h"
#include "host/exit.h"
#include "host/sysop_log.h"

namespace doorkit {
namespace {

// Used when the devices give no speaker (tests): every tone is silence.
class SilentSpeaker : public host::Speaker {
 public:
  void Tone(double, double) override {}
  void Rest(double) override {}
};

}  // namespace

Kit::Kit(host::Clock& clock, KitDevices devices)
    : Actions(DefaultSysopActions()), clock_(clock), devices_(std::move(devices)) {}

Kit::~Kit() {
  // A program that returns from main instead of ending through the chain
  // still gets its line released and its terminal back; and the chain must
  // not call into a kit that is gone.
  if (exitToken_ >= 0) {
    RemoveExitHandler();
    KitExitHandler();
  }
  if (consoleExitToken_ >= 0) {
    host::RemoveExitHandler(consoleExitToken_);
    consoleExitToken_ = -1;
    if (console_) {
      console_->Present();
      console_->Close();
    }
  }
}

void Kit::InstallExitHandler() {
  RemoveExitHandler();
  exitToken_ = host::PushExitHandler([this] {
    exitToken_ = -1;
    KitExitHandler();
  });
}

void Kit::RemoveExitHandler() {
  if (exitToken_ >= 0) host::RemoveExitHandler(exitToken_);
  exitToken_ = -1;
}

void Kit::UseConsole(std::unique_ptr<host::Console> console) {
  if (consoleExitToken_ >= 0) host::RemoveExitHandler(consoleExitToken_);
  consoleExitToken_ = -1;
  emulation_.reset();
  slots_.reset();
  console_ = std::move(console);
  if (!console_) return;
  // What the console showed last stays on the terminal, its modes restored.
  consoleExitToken_ = host::PushExitHandler([this] {
    consoleExitToken_ = -1;
    if (console_) {
      console_->Present();
      console_->Close();
    }
  });
  if (!music_) music_ = std::make_unique<AnsiMusic>(Speaker());
  emulation_ = std::make_unique<AnsiEmulation>(console_->Screen(), music_.get());
  slots_ = std::make_unique<ScreenSlots>(console_->Screen());
}

void Kit::OpenConsoleOfKind(host::ConsoleKind kind) {
  std::unique_ptr<host::Console> console;
  if (devices_.OpenConsole) console = devices_.OpenConsole(kind);
  if (!console && devices_.OpenConsole && kind != host::ConsoleKind::Headless)
    console = devices_.OpenConsole(host::ConsoleKind::Headless);
  UseConsole(std::move(console));
}

void Kit::Attach(std::unique_ptr<host::Console> console, std::unique_ptr<host::Line> line) {
  UseConsole(std::move(console));
  line_ = std::move(line);
  lineReleased_ = false;
  if (!line_ && Info.ComPort != 0) Info.ComPort = 0;
  if (line_ && Info.ComPort == 0) Info.ComPort = 1;
  if (line_) Info.FossilPort = static_cast<int16_t>(Info.ComPort - 1);
  WatchLineOutput();
  InstallExitHandler();
}

host::Console& Kit::Console() {
  // Never the caller's stdio by accident: only DORVIK_CONSOLE, else headless.
  if (!console_) OpenConsoleOfKind(host::ConsoleKind::Device);
  return *console_;
}

host::Speaker& Kit::Speaker() {
  if (!speaker_ && devices_.OpenSpeaker) speaker_ = devices_.OpenSpeaker();
  if (!speaker_) speaker_ = std::make_unique<SilentSpeaker>();
  return *speaker_;
}

AnsiEmulation& Kit::Emulation() {
  Console();
  return *emulation_;
}

AnsiMusic& Kit::Music() {
  if (!music_) music_ = std::make_unique<AnsiMusic>(Speaker());
  return *music_;
}

ScreenSlots& Kit::Slots() {
  Console();
  return *slots_;
}

void Kit::WaitForInput(host::Line* line, host::Console* console, double timeoutSeconds) {
  if (devices_.WaitForInput) devices_.WaitForInput(line, console, timeoutSeconds);
}

void Kit::ResetTerminalState() {
  Emulation().Reset();
  Music().Reset();
}

void Kit::WriteConsoleScreenLine(const ScreenLine& pieces) {
  host::Console& console = Console();
  host::TextScreen& screen = console.Screen();
  std::string whole;
  for (const auto& [attribute, text] : pieces) {
    screen.SetAttribute(attribute);
    screen.Write(text);
    whole += text;
  }
  screen.Write("\r\n");
  // No terminal to show it on: the sysop reads it on stderr (and the log).
  if (console.Headless())
    host::WriteConsoleLine(host::Cp437ToUtf8(whole));
  else
    host::LogEvent(host::Cp437ToUtf8(whole));
}

}  // namespace doorkit
