// kit_probe: a tiny door on the kit alone, for end-to-end tests of the kit
// before (and beside) the real door. It draws a screen, echoes keys with
// the side they came from, and offers the two line editors.
//
//   d  draw the test screen again     l  InputLine (30 characters)
//   n  InputNumber (up to 12)         f  fill rows 1-23 edge to edge
//   q  leave                          anything else: "Key <code> <side>"
//   s  send KIT_PROBE_SEND as it stands (e.g. a music sequence), then "Sent"

#include <string>

#include "doorkit/kit.h"
#include "host/clock.h"
#include "host/environment.h"
#include "host/exit.h"

namespace {

void DrawScreen(doorkit::Kit& kit) {
  kit.SendString("\x1b[0m");
  kit.ClearScreen();
  kit.SendString("\x1b[1;33mKit probe\x1b[0m for " + kit.Info.UserName);
  kit.MoveCursor(1, 3);
  kit.SendString("\x1b[0;36m\xDA" + std::string(20, '\xC4') + "\xBF");
  kit.MoveCursor(1, 4);
  kit.SendString("\xB3\x1b[1;37m\x1b[44m Colours and glyphs \x1b[0;36m\xB3");
  kit.MoveCursor(1, 5);
  kit.SendString("\xC0" + std::string(20, '\xC4') + "\xD9");
  for (int color = 0; color < 16; ++color) {
    kit.MoveCursor(30 + color * 3, 6);
    kit.SetForeground(color);
    kit.SendString("\xDB\xDB");
  }
  kit.MoveCursor(40, 8);
  kit.SendString("\x1b[5;31mblink\x1b[0m \x1b[1;32mbright\x1b[0m \xB0\xB1\xB2");
  kit.MoveCursor(60, 12);
  kit.SendString("\x1b[0;35mright side\x1b[0m");
  kit.ClearToEol();
  kit.MoveCursor(1, 22);
  kit.SendString("\x1b[0mCommand: ");
}

void FillScreen(doorkit::Kit& kit) {
  kit.SendString("\x1b[0m");
  kit.ClearScreen();
  for (int row = 1; row <= 23; ++row) {
    kit.MoveCursor(1, row);
    kit.SendString("\x1b[0;3" + std::to_string(row % 8) + "m" +
                   std::string(79, static_cast<char>('A' + row - 1)));
  }
  kit.MoveCursor(1, 23);
}

}  // namespace

int main(int argc, char** argv) {
  doorkit::Kit kit(host::ProcessClock(), doorkit::SystemDevices());
  kit.InitDorvik(argc, argv);
  kit.Info.ProgramTitle = "Kit Probe";
  kit.Info.ArrowKeysAsAnsi = true;
  kit.RefreshStatus();
  DrawScreen(kit);
  for (;;) {
    uint8_t c = kit.WaitKey();
    switch (c) {
      case 'd': DrawScreen(kit); break;
      case 'f': FillScreen(kit); break;
      case 'l': {
        kit.SendLine("");
        kit.SendString("Text: ");
        std::string text = kit.InputLine(30, "");
        kit.SendLine("Got [" + text + "]");
        break;
      }
      case 'n': {
        kit.SendLine("");
        kit.SendString("Number: ");
        std::string number = kit.InputNumber("12", "0");
        kit.SendLine("");
        kit.SendLine("Number [" + number + "]");
        break;
      }
      case 's':
        kit.SendString(host::EnvironmentVariable("KIT_PROBE_SEND"));
        kit.SendLine("Sent");
        break;
      case 'q':
        kit.SendLine("");
        kit.SendLine("Bye");
        host::EndProgram(0);
      default:
        kit.SendLine("Key " + std::to_string(c) + (kit.Info.LastKeyRemote ? " remote" : " local"));
        break;
    }
  }
}
