// The sysop's console after its terminal window is resized: the whole
// mirrored screen is drawn again, status bar included, whether the console
// is a device of its own (DORVIK_CONSOLE, which gets no SIGWINCH) or the
// door's own terminal in a local call.

#include <string>

#include "door_e2e.h"

namespace harness {
namespace {

// Every row of the mirrored screen comes again after the resize: the title
// and the status bar's caller name, sent after the resize.
void ExpectRedrawAfterResize(DoorProcess& door, int columns, int rows) {
  Side& console = door.Console();
  // The title screen's last text and the status bar: the first drawing is
  // out, so "enter" after this point comes from the redraw.
  ASSERT_TRUE(console.WaitForText(std::string(kTitle.text), kTitle.column, kTitle.row));
  ASSERT_TRUE(console.WaitForText("John Smith", 1, 24));
  size_t since = console.RawSize();
  console.ResizeWindow(columns, rows);
  EXPECT_TRUE(console.WaitForRaw("John Smith", since)) << "the status bar again";
  EXPECT_TRUE(console.WaitForRaw("enter", since)) << "the title row again";
  // and the screen as it was, with the new size
  EXPECT_TRUE(console.Screen().ShowsAt("John Smith", 1, 24));
}

TEST(DoorConsoleResize, ADeviceConsoleIsRedrawn) {
  Node node;
  DoorProcess door(node.Door());
  ExpectRedrawAfterResize(door, 100, 30);
  ExpectRedrawAfterResize(door, 80, 25);
}

TEST(DoorConsoleResize, TheLocalTerminalIsRedrawn) {
  Node node;
  node.dorinfo.port = "COM0";
  Program p = node.Door();
  p.line = LineKind::None;
  p.console = ConsoleKind::Stdio;
  DoorProcess door(p);
  ExpectRedrawAfterResize(door, 100, 30);
}

}  // namespace
}  // namespace harness
