// The door started as today's BBS packages start it: DOOR32.SYS with the
// caller on an inherited telnet socket or on stdio, DOOR.SYS that names no
// BBS.

#include "door_e2e.h"

namespace harness {
namespace {

// DOOR32.SYS as ENiGMA writes it, with the comm type and handle given.
std::string Door32Text(int commType, int handle) {
  return std::to_string(commType) + "\r\n" + std::to_string(handle) +
         "\r\n115200\r\nH1 Test BBS\r\n1\r\nAlice "
         "O'Neil-Smith\r\nalice\r\n100\r\n546\r\n1\r\n1\r\n";
}

// Title, main menu, Return to BBS, the goodbye: the whole visit of a caller
// who only looks in.
::testing::AssertionResult VisitAndLeave(DoorProcess& door) {
  auto menu = ToMainMenu(door);
  if (!menu) return menu;
  door.Caller().Send("\x1b[A");  // up from item 1 wraps to Return to BBS
  auto item = WaitForItem(door.Caller(), 4);
  if (!item) return item;
  door.Caller().Send("\r");
  auto bye = door.Caller().WaitForText("Please wait...", 4, 4);
  if (!bye) return bye;
  if (door.WaitForExit() != 0) return ::testing::AssertionFailure() << door.Describe();
  return ::testing::AssertionSuccess();
}

// The goodbye names DOOR32.SYS's BBS, and the caller is on file under the
// drop file's name, as the door writes names.
void ExpectDoor32CallerLeft(DoorProcess& door, Node& node) {
  const VTerminal& t = door.Caller().Screen();
  EXPECT_TRUE(t.RowIs(3, std::string(" ").append(Utf("\xFE")) + " Returning to H1 Test BBS"));
  std::vector<data::UserRecord> users = node.ReadUsers();
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users[0].Name.Text(), "Alice O'neil-Smith");
}

TEST(DoorDropFile, Door32OverAnInheritedTelnetSocket) {
  Node node;
  Program p = node.Door();
  constexpr int kSocketFd = 5;
  node.dir.WriteFile("door32.sys", Door32Text(2, kSocketFd));
  p.args.push_back("-N2");  // no DORINFO2.DEF: DOOR32.SYS is read instead
  p.line = LineKind::Telnet;
  p.lineFd = kSocketFd;
  p.unsetEnv.push_back("DORVIK_COM1");  // the drop file alone names the line
  DoorProcess door(p);
  ASSERT_TRUE(VisitAndLeave(door));
  ExpectDoor32CallerLeft(door, node);
}

TEST(DoorDropFile, Door32OverStdioWithHandleMinusOne) {
  Node node;
  Program p = node.Door();  // the caller on a pty on stdin/stdout
  node.dir.WriteFile("door32.sys", Door32Text(2, -1));
  p.args.push_back("-3");
  p.unsetEnv.push_back("DORVIK_COM1");
  DoorProcess door(p);
  ASSERT_TRUE(VisitAndLeave(door));
  ExpectDoor32CallerLeft(door, node);
}

TEST(DoorDropFile, ADropFileWithoutABbsNameSaysGoodbyeWhole) {
  Node node;
  Program p = node.Door();
  node.dir.WriteDoorSys({});
  p.args.push_back("-!");
  DoorProcess door(p);
  ASSERT_TRUE(VisitAndLeave(door));
  EXPECT_TRUE(door.Caller().Screen().RowIs(
      3, std::string(" ").append(Utf("\xFE")) + " Returning to the BBS"));
}

}  // namespace
}  // namespace harness
