// The door with the terminals and BBS packages callers use today: UTF-8
// terminals, clears that do not home the cursor, DEL for Backspace, cursor
// keys in application mode, telnet clients that wait for the server, and a
// BBS that listens for its door to connect.

#include "door_e2e.h"

namespace harness {
namespace {

// Drives a door from the title through the help screen to the work screen,
// checking each against `reference` cell by cell when one is given.
void Visit(DoorProcess& door, DoorProcess* reference) {
  Side& caller = door.Caller();
  auto same = [&](const char* what) {
    if (!reference) return;
    ASSERT_TRUE(Settled(*reference));
    EXPECT_TRUE(SameCells(reference->Caller().Screen(), caller.Screen(), 1, 25)) << what;
  };
  ASSERT_TRUE(ToMainMenu(door));
  ASSERT_TRUE(Settled(door));
  if (reference) {
    ASSERT_TRUE(ToMainMenu(*reference));
  }
  same("the main menu");
  caller.Send(" ");
  if (reference) reference->Caller().Send(" ");
  ASSERT_TRUE(caller.WaitForText("use the 8/2 on the numeric keypad.", 29, 9));
  ASSERT_TRUE(Settled(door));
  if (reference) {
    ASSERT_TRUE(reference->Caller().WaitForText("use the 8/2 on the numeric keypad.", 29, 9));
  }
  same("the help screen");
  ASSERT_TRUE(SendUntil(caller, "q", kMainMenu));
  if (reference) {
    ASSERT_TRUE(SendUntil(reference->Caller(), "q", kMainMenu));
  }
  caller.Send("\r");
  if (reference) reference->Caller().Send("\r");
  ASSERT_TRUE(caller.WaitForText("There are no new booths to vote on.  Press any key...", 4, 21));
  ASSERT_TRUE(Settled(door));
  if (reference) {
    ASSERT_TRUE(reference->Caller().WaitForText(
        "There are no new booths to vote on.  Press any key...", 4, 21));
  }
  same("the work screen");
}

TEST(DoorTerminals, UnicodeCallersSeeTheCp437ScreenCellForCell) {
  struct Case {
    const char* name;
    const char* charset;  // DORVIK_CHARSET
    Decoding terminal;
  };
  const Case cases[] = {
      {"UTF-8 terminal, utf8", "utf8", Decoding::Utf8},
      {"UTF-8 terminal, auto", "auto", Decoding::Utf8},
      {"CP437 terminal, auto", "auto", Decoding::Cp437Bbs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node node;
    DoorProcess reference(node.Door());
    Program p = node.Door();
    p.env.push_back({"DORVIK_CHARSET", c.charset});
    p.callerDecoding = c.terminal;
    p.answerQueries = true;
    DoorProcess door(p);
    Visit(door, &reference);
    // The sysop's console is the same either way.
    EXPECT_TRUE(SameCells(reference.Console().Screen(), door.Console().Screen(), 1, 23));
    if (c.terminal == Decoding::Cp437Bbs) {
      EXPECT_EQ(door.Caller().Raw().find("\xE2\x94"), std::string::npos)
          << "no UTF-8 for a CP437 terminal";
    }
  }
}

// Item 3 with the topic typed as `topicKeys`, then a question and one
// answer, saved: up to "Topic Added".
::testing::AssertionResult CreateOneAnswerBooth(DoorProcess& door, std::string_view topicKeys,
                                                std::string_view question,
                                                std::string_view answer) {
  Side& caller = door.Caller();
  auto topic = ToCreate(door);
  if (!topic) return topic;
  caller.Send(std::string(topicKeys) + "\r");
  auto asked = caller.WaitForText("[Enter Question]", 32, 6);
  if (!asked) return asked;
  caller.Send(std::string(question) + "\r" + std::string(answer) + "\r\r");
  return SendUntil(caller, "\r", kTopicAdded);
}

TEST(DoorTerminals, AUtf8CallersCharactersAreReadWhole) {
  Node node;
  Program p = node.Door();
  p.env.push_back({"DORVIK_CHARSET", "utf8"});
  p.callerDecoding = Decoding::Utf8;
  DoorProcess door(p);
  // A note's CP437 form is the control code 13: it must not end the line.
  // The euro sign has no CP437 form; é has one, but the editors take only
  // printable ASCII, as for a CP437 caller. None leaves a stray byte.
  ASSERT_TRUE(CreateOneAnswerBooth(door,
                                   "Tea\xE2\x99\xAA\xE2\x82\xAC\xC3\xA9 time\x7f"
                                   "e",
                                   "Why?", "Yes"));
  EXPECT_EQ(node.ReadBooths().at(0).Topic.Text(), "Tea time");
}

TEST(DoorTerminals, ScreensAreRightWhereAClearDoesNotHomeTheCursor) {
  // libvterm's own clear leaves the cursor where it stands.
  VTerminal plain(Decoding::Cp437Xterm);
  plain.Feed("\x1b[5;10H\x1b[2J");
  ASSERT_EQ(plain.Cursor(), (Position{10, 5}));

  Node node;
  DoorProcess reference(node.Door());
  Program p = node.Door();
  p.callerDecoding = Decoding::Cp437Xterm;
  DoorProcess door(p);
  Visit(door, &reference);
  EXPECT_EQ(door.Caller().Screen().RowCp437(1), "\xDA" + std::string(78, '\xC4') + "\xBF");
}

TEST(DoorTerminals, DelCorrectsATypo) {
  Node node;
  DoorProcess door(node.Door());
  ASSERT_TRUE(CreateOneAnswerBooth(door,
                                   "Snakc\x7f\x7f"
                                   "cks",
                                   "Which?", "Chips"));
  EXPECT_EQ(node.ReadBooths().at(0).Topic.Text(), "Snacks");
}

TEST(DoorTerminals, ApplicationAndModifiedCursorKeysMoveTheBar) {
  Node node;
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToMainMenu(door));
  caller.Send("\x1bOB");
  ASSERT_TRUE(WaitForItem(caller, 2));
  caller.Send("\x1b[1;5B");
  ASSERT_TRUE(WaitForItem(caller, 3));
  caller.Send("\x1bOA");
  ASSERT_TRUE(WaitForItem(caller, 2));
  ASSERT_TRUE(Settled(door));
  EXPECT_FALSE(door.Exited());
  EXPECT_FALSE(caller.Screen().Find("Please wait...").has_value());
}

// A telnet client that starts nothing itself: it agrees to what the server
// offers, as Debian's telnet does, and then is in character mode with the
// server echoing.
TEST(DoorTerminals, APassiveTelnetClientEndsUpInCharacterModeWithRemoteEcho) {
  Node node;
  Program p = node.Door();
  p.line = LineKind::Telnet;
  DoorProcess door(p);
  Side& caller = door.Caller();
  bool serverEchoes = false, serverSuppressesGa = false, weSuppressGa = false;
  size_t answered = 0;
  ASSERT_TRUE(door.WaitFor(
      [&] {
        auto commands = caller.TelnetReceived();
        for (; answered < commands.size(); ++answered) {
          const auto& c = commands[answered];
          if (c.command == telnet::kWill && c.option == telnet::kEcho && !serverEchoes) {
            caller.SendTelnet(telnet::kDo, telnet::kEcho);
            serverEchoes = true;
          } else if (c.command == telnet::kWill && c.option == telnet::kSuppressGoAhead &&
                     !serverSuppressesGa) {
            caller.SendTelnet(telnet::kDo, telnet::kSuppressGoAhead);
            serverSuppressesGa = true;
          } else if (c.command == telnet::kDo && c.option == telnet::kSuppressGoAhead &&
                     !weSuppressGa) {
            caller.SendTelnet(telnet::kWill, telnet::kSuppressGoAhead);
            weSuppressGa = true;
          }
        }
        return serverEchoes && serverSuppressesGa && weSuppressGa;
      },
      "the server's offer of echo and character mode"));
  ASSERT_TRUE(ToCreate(door));
  caller.Send("Hi");
  ASSERT_TRUE(caller.WaitForTextAnywhere("Hi"));
  // Our agreement was not answered again: three commands in all.
  ASSERT_TRUE(Settled(door));
  EXPECT_EQ(caller.TelnetReceived().size(), 3u);
}

TEST(DoorTerminals, AVisitOverAConnectionTheDoorOpens) {
  Node node;
  Program p = node.Door();
  p.line = LineKind::Connect;
  DoorProcess door(p);
  Side& caller = door.Caller();
  ASSERT_TRUE(ToMainMenu(door));
  EXPECT_EQ(caller.Raw().find('\xFF'), std::string::npos) << "raw bytes, no telnet";
  caller.Send("\x1b[B");
  ASSERT_TRUE(WaitForItem(caller, 2));
  caller.Send("\x1b[B\x1b[B\r");  // Return to BBS
  ASSERT_TRUE(caller.WaitForTextAnywhere("Please wait..."));
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(DoorTerminals, ARefusedConnectionIsAnErrorForTheSysop) {
  Node node;  // nothing listens on port 1 of the loopback
  Program p = node.Door();
  p.line = LineKind::None;
  p.env.push_back({"DORVIK_COM1", "connect:127.0.0.1:1"});
  DoorProcess door(p);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_TRUE(door.Console().WaitForTextAnywhere(" Dorvik Error: FOSSIL Initialization Failed"));
  EXPECT_TRUE(door.Console().WaitForTextAnywhere(
      "DORVIK_COM1: cannot connect to 127.0.0.1:1: Connection refused"));
}

}  // namespace
}  // namespace harness
