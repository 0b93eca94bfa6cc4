// A caller's whole visit through the door, end to end: title, main menu,
// creating a booth, voting, results, leaving; then the three data files.

#include "door_e2e.h"

namespace harness {
namespace {

// Plays the caller by sending keystrokes to a running door process and reading the terminal it
// draws on. A test seeds a Node with users and booths, starts a DoorProcess from it, then
// alternates sends with waits, because screen checks mean something only once the awaited text has
// arrived. The sysop's console is a second screen fed by the same process, so it is waited for
// separately. Where a test looks at the data files, it compares them with what was seeded.
constexpr int kWhite = 15, kBlue = 1, kLightCyan = 11;

TEST(DoorVisit, CreateVoteViewAndLeave) {
  Node node;
  const int anna = node.AddUser("Anna Smith");
  const int bob = node.AddUser("Bob Jones");
  // The counts {1, 1, 0} match the two voters, Anna and Bob. John Smith, the caller, has no record
  // yet and will be appended third, at index 2.
  node.AddBooth("Colours", "Best colour?", {"Red", "Green", "Blue"}, {1, 1, 0}, false, {anna, bob});
  const std::string answersBefore = node.answers;
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  // A live view of the caller's screen: each check below sees it as it stands at that moment.
  const VTerminal& t = caller.Screen();

  // The title, and its prompt at row 18, column 29.
  ASSERT_TRUE(WaitFor(caller, kTitle));
  EXPECT_TRUE(t.ShowsAt(Utf("\xC4"), 17, 15));
  EXPECT_TRUE(t.ShowsAt(Utf("\xC4"), 65, 17));
  EXPECT_TRUE(t.ShowsAt("v1.00a", 59, 13));

  // The main menu: each item at its column and row, the bar on item 1.
  caller.Send("\r");
  ASSERT_TRUE(WaitForItem(caller, 1));
  EXPECT_TRUE(t.ShowsAt("Pollark v1.00a", 35, 6));
  EXPECT_TRUE(t.ShowsAt("Main Menu", 38, 8));
  EXPECT_TRUE(t.ShowsAt(" Vote on Existing Topics ", 30, 11));
  EXPECT_TRUE(t.ShowsAt(" View Vote Results ", 33, 12));
  EXPECT_TRUE(t.ShowsAt(" Enter New Topic ", 34, 13));
  EXPECT_TRUE(t.ShowsAt(" Return to BBS ", 35, 14));
  // The item's text starts at column 30 with a space, so "V" is in column 31 and "ote" follows
  // from 32.
  EXPECT_EQ(t.Fg(31, 11), kLightCyan);  // BarUpperColor "V"
  EXPECT_EQ(t.Fg(32, 11), kWhite);      // BarLowerColor "ote"
  EXPECT_EQ(t.Bg(31, 11), kBlue);       // BarBackColor
  EXPECT_EQ(t.Fg(35, 13), kWhite);      // NormalColor, open to this caller
  EXPECT_TRUE(t.ShowsAt("SPC=Help", 71, 21));

  // Enter New Topic: topic, question, three answers, no "Other", save.
  caller.Send("\x1b[B\x1b[B");
  // Two cursor-down sequences take the bar from item 1 to item 3. Enter must wait for that, as it
  // opens whatever item the bar is on.
  ASSERT_TRUE(WaitForItem(caller, 3));
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForText("Creating New Vote Booth", 29, 5));
  ASSERT_TRUE(caller.WaitForText("[Enter Topic]", 34, 6));
  caller.Send("Pets\r");
  ASSERT_TRUE(caller.WaitForText("[Enter Question]", 32, 6));
  caller.Send("Best pet?\r");
  ASSERT_TRUE(caller.WaitForText("Enter Possible Answer #01", 4, 21));
  // Centred around column 40: four characters start at 40 - 2 = 38, and the nine of "Best pet?"
  // below at 40 - 4 = 36.
  EXPECT_TRUE(t.ShowsAt("Pets", 38, 5));
  EXPECT_TRUE(t.ShowsAt("Best pet?", 36, 6));
  // Sent without waiting in between; the prompt for answer #04 shows that three were taken.
  for (const char* answer : {"Cat", "Dog", "Fish"}) caller.Send(std::string(answer) + "\r");
  ASSERT_TRUE(caller.WaitForText("Enter Possible Answer #04", 4, 21));
  EXPECT_TRUE(t.ShowsAt("[02] Dog", 1, 10));
  // An empty answer ends the list, leaving three.
  caller.Send("\r");
  ASSERT_TRUE(
      caller.WaitForText("Allow users to add their own responses (\"Other\")? (Y/n)", 4, 21));
  ASSERT_TRUE(SendUntil(caller, "n", kSave));
  ASSERT_TRUE(SendUntil(caller, "\r", kTopicAdded));
  // The "added" notice holds the screen for a pause, which has to pass before the menu returns.
  ASSERT_TRUE(PassPause(door, 1.3, kMainMenu));
  ASSERT_TRUE(WaitForItem(caller, 3));

  // Vote on all new topics: Colours first, then Pets.
  caller.Send("88");
  // Each "8" moves the bar up one: 3, 2, 1.
  ASSERT_TRUE(WaitForItem(caller, 1));
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForText("Voting", 37, 5));
  ASSERT_TRUE(WaitFor(caller, kVoteOnAllNew));
  EXPECT_TRUE(t.ShowsAt("[01] Colours", 1, 9));
  // Creating a booth is not voting in it, so the caller's own Pets is listed as new.
  EXPECT_TRUE(t.ShowsAt("[02] Pets", 1, 10));
  ASSERT_TRUE(SendUntil(caller, "y", kSelect));
  EXPECT_TRUE(t.ShowsAt("Colours", 37, 5));
  EXPECT_TRUE(t.ShowsAt("[03] Blue", 1, 11));
  // Blue had no votes, so this turns the counts from 1, 1, 0 into 1, 1, 1.
  caller.Send("3\r");
  ASSERT_TRUE(caller.WaitForText("[Blue] " + Utf("\xC3\xC4"), 4, 21));
  ASSERT_TRUE(WaitFor(caller, kVoteForThis));
  ASSERT_TRUE(SendUntil(caller, "y", kResults));
  EXPECT_TRUE(t.ShowsAt("Topic 00001", 4, 21));
  // Three answers of one vote each: all lead, all blink.
  for (int row = 9; row <= 11; ++row) {
    EXPECT_TRUE(t.ShowsAt("33.3% (1 Vote)", 63, row)) << row;
    // "[01] " fills columns 1 to 5, so column 6 is the first letter of the answer; column 46 is
    // the opening bracket of the bar, which stays steady.
    EXPECT_TRUE(t.Blink(6, row)) << row;
    EXPECT_FALSE(t.Blink(46, row)) << row;
  }
  // The bar has 14 cells. A third of them is 4.67, drawn as four full blocks, one half block and
  // nine spaces.
  EXPECT_TRUE(t.ShowsAt("[" + Utf("\xDB\xDB\xDB\xDB\xDD") + "         ]", 46, 9));
  EXPECT_EQ(t.Fg(63, 9), kLightCyan);  // HotkeyColor
  caller.Send("\r");
  // After "y" at the question, the next new booth follows directly, without a return to the list.
  ASSERT_TRUE(caller.WaitForText("Pets", 38, 5));
  ASSERT_TRUE(WaitFor(caller, kSelect));
  ASSERT_TRUE(SendUntil(caller, "1\r", kVoteForThis));
  ASSERT_TRUE(SendUntil(caller, "\r", kResults));
  EXPECT_TRUE(t.ShowsAt("100.0% (1 Vote)", 63, 9));
  EXPECT_TRUE(t.ShowsAt("0.0% (0 Votes)", 63, 10));
  EXPECT_TRUE(t.Blink(6, 9));
  EXPECT_FALSE(t.Blink(6, 10));
  EXPECT_FALSE(t.Blink(6, 11));
  caller.Send("\r");
  ASSERT_TRUE(WaitForItem(caller, 1));

  // View Vote Results: both booths listed; Colours again.
  caller.Send("2");
  ASSERT_TRUE(WaitForItem(caller, 2));
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForText("View Results", 34, 5));
  ASSERT_TRUE(WaitFor(caller, kSelect));
  EXPECT_TRUE(t.ShowsAt("[01] Colours", 1, 9));
  EXPECT_TRUE(t.ShowsAt("[02] Pets", 1, 10));
  ASSERT_TRUE(SendUntil(caller, "1\r", kResults));
  EXPECT_TRUE(t.ShowsAt("[03] Blue", 1, 11));
  EXPECT_TRUE(t.ShowsAt("33.3% (1 Vote)", 63, 11));
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForText("[01] Colours", 1, 9));
  // The topic rows can be on screen before the prompt is ready, so the door has to settle before
  // Enter is sent.
  ASSERT_TRUE(Settled(door));
  caller.Send("\r");  // nothing selected: back to the menu
  ASSERT_TRUE(WaitForItem(caller, 2));

  // Return to BBS.
  caller.Send("22");
  ASSERT_TRUE(WaitForItem(caller, 4));
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForText("Please wait...", 4, 4));
  EXPECT_EQ(door.WaitForExit(), 0);
  // Two line characters, the 16 of the bracketed title and two more make 20. The string counts
  // from 0, the screen columns from 1.
  EXPECT_EQ(t.RowCp437(1).substr(0, 20), "\xC4\xC4[Pollark v1.00a]\xC4\xC4");
  EXPECT_TRUE(t.RowIs(2, " " + Utf("\xFE") + " Performing userfile cleanup"));
  EXPECT_TRUE(t.RowIs(3, " " + Utf("\xFE") + " Returning to The Test BBS"));
  EXPECT_EQ(t.RowCp437(5), std::string(79, '\xC4') + " ");

  // The files hold exactly what the visit did.
  std::vector<data::BoothRecord> booths = node.ReadBooths();
  ASSERT_EQ(booths.size(), 2u);
  std::vector<data::UserRecord> users = node.ReadUsers();
  // Fatal on failure, because the lines below index record 2.
  ASSERT_EQ(users.size(), 3u);
  EXPECT_EQ(users[2].Name.Text(), "John Smith");
  // Only the upper halves are compared, which leaves out the low 16 bits, and a difference of one
  // is accepted.
  EXPECT_NEAR(users[2].LastUsed >> 16, PackedToday() >> 16, 1);
  const size_t john = 2;

  // The expected record is the seeded one with just the two changes a vote makes. Comparing the
  // encoded bytes also catches a change in a field nobody thought to name here.
  data::BoothRecord colours = node.booths[0];
  colours.VoteCount[2] = 1;
  colours.Voted[john] = 1;
  std::array<uint8_t, data::BoothRecord::kSize> want{}, got{};
  colours.Encode(want);
  booths[0].Encode(got);
  EXPECT_EQ(want, got);

  const data::BoothRecord& pets = booths[1];
  EXPECT_EQ(pets.Topic.Text(), "Pets");
  EXPECT_EQ(pets.Question.Text(), "Best pet?");
  EXPECT_EQ(pets.Creator.Text(), "John Smith");
  EXPECT_EQ(node.AnswersOf(pets), (std::vector<std::string>{"Cat", "Dog", "Fish"}));
  // The slot after the last answer holds -1, which marks the end of the answers.
  EXPECT_EQ(pets.AnswerPos[3], -1);
  EXPECT_EQ(pets.VoteCount[0], 1);
  EXPECT_EQ(pets.VoteCount[1], 0);
  EXPECT_EQ(pets.AllowNew, 0);
  // A user's byte in Voted has the same index as his record in the user file.
  for (size_t u = 0; u < data::kMaxUsers; ++u) EXPECT_EQ(pets.Voted[u], u == john ? 1 : 0) << u;
  // New answers are appended, each behind a length byte: 4 + 4 + 5 = 13 bytes here. The literals
  // are split because C, D and F are hex digits and would otherwise be read as part of the escape.
  EXPECT_EQ(node.dir.ReadFile("PLARK.ASW"), answersBefore +
                                                "\x03"
                                                "Cat\x03"
                                                "Dog\x04"
                                                "Fish");
}

// The cleanup waits for the booth file, which another node holds: the
// caller and the sysop already read what is being done while it waits.
TEST(DoorVisit, TheCleanupNoticeIsShownBeforeTheCleanupRuns) {
  Node node;
  node.AddUser("Anna Smith");
  node.AddBooth("Colours", "Best colour?", {"Red", "Green"}, {1, 0});
  DoorProcess door(node.Door());
  // The menu comes first, so that it is leaving, not starting up, that meets the lock.
  ASSERT_TRUE(ToMainMenu(door));

  // Held as another door holds it: a whole-file write lock on PLARK.DAT.
  HeldFileLock held(node.dir.Work() + "/PLARK.DAT");
  // Without the lock the cleanup would not wait, and the checks below would prove nothing about
  // the order.
  ASSERT_TRUE(held.Held());

  door.Caller().Send("8");  // up from item 1: Return to BBS
  ASSERT_TRUE(WaitForItem(door.Caller(), 4));
  door.Caller().Send("\r");
  const std::string notice = " " + Utf("\xFE") + " Performing userfile cleanup";
  EXPECT_TRUE(door.Caller().WaitForRow(2, notice));
  EXPECT_TRUE(door.Console().WaitForRow(2, notice));
  EXPECT_FALSE(door.Exited());
  // Searches everything sent so far, so text that was since overwritten would be found too.
  EXPECT_EQ(door.Caller().Raw().find("Returning to"), std::string::npos);

  ASSERT_TRUE(held.Release());
  EXPECT_TRUE(door.Caller().WaitForText("Please wait...", 4, 4));
  EXPECT_EQ(door.WaitForExit(), 0);
}

TEST(DoorVisit, ACallerWithoutAnsiWhoSaysSoIsSentBack) {
  Node node;
  // Has to be set before the door starts; "0" is what makes it ask about ANSI.
  node.dorinfo.graphics = "0";
  DoorProcess door(node.Door());
  ASSERT_TRUE(
      door.Caller().WaitForTextAnywhere("ANSI emulation not detected.  Do you have ANSI? (y/n)"));
  door.Caller().Send("\rx");  // Enter counts as neither
  // Lets the door take both keys first; otherwise the check below could run before they were read.
  ASSERT_TRUE(Settled(door));
  EXPECT_FALSE(door.Exited());
  door.Caller().Send("n");
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere(
      "ANSI graphics are required to use Pollark.  Returning to BBS..."));
  EXPECT_EQ(door.WaitForExit(), 0);
  // Nothing was drawn in colour, and no data file was touched.
  EXPECT_EQ(door.Caller().Raw().find("\x1b[1;"), std::string::npos);
  // No user was seeded, so the file would exist only if the door had created it.
  EXPECT_FALSE(node.dir.Exists("PLARK.USR"));
}

TEST(DoorVisit, ACallerWithoutAnsiWhoHasItGetsTheDoor) {
  Node node;
  node.dorinfo.graphics = "0";
  DoorProcess door(node.Door());
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere("Do you have ANSI? (y/n)"));
  door.Caller().Send("Y");
  ASSERT_TRUE(ToMainMenu(door));
  EXPECT_EQ(door.Caller().Screen().Fg(31, 11), kLightCyan);
}

TEST(DoorVisit, TheSysopSeesWhatTheCallerSees) {
  Node node;
  node.AddBooth("Colours", "Best colour?", {"Red", "Green"}, {1, 0});
  DoorProcess door(node.Door());
  ASSERT_TRUE(ToMainMenu(door));
  ASSERT_TRUE(door.Console().WaitUntil(
      [&](const VTerminal& c) { return c.HasTextAt("Main Menu", 38, 8); }, "the console's menu"));
  ASSERT_TRUE(door.Console().WaitUntil(
      [&](const VTerminal& c) {
        // An AssertionResult converts to bool only explicitly, and the wait wants a plain bool.
        return static_cast<bool>(SameCells(door.Caller().Screen(), c, 1, 23));
      },
      "the console as the caller"));
  // Compared once more outside the wait, so that a mismatch is reported with the details of the
  // AssertionResult.
  EXPECT_TRUE(SameCells(door.Caller().Screen(), door.Console().Screen(), 1, 23));
  door.Caller().Send("2\r");
  ASSERT_TRUE(door.Caller().WaitForText("View Results", 34, 5));
  // The one booth has a vote, but not from this caller, so there is nothing he may view.
  ASSERT_TRUE(
      door.Caller().WaitForText("You have not voted on any booths.  Press any key...", 4, 21));
  ASSERT_TRUE(door.Console().WaitUntil(
      [&](const VTerminal& c) { return c.HasTextAt("You have not voted", 4, 21); },
      "the console's notice"));
  ASSERT_TRUE(door.Console().WaitUntil(
      [&](const VTerminal& c) {
        return static_cast<bool>(SameCells(door.Caller().Screen(), c, 1, 23));
      },
      "the console as the caller"));
  EXPECT_TRUE(SameCells(door.Caller().Screen(), door.Console().Screen(), 1, 23));
  EXPECT_EQ(door.Caller().Screen().Fg(4, 21), kWhite);
  EXPECT_EQ(door.Caller().Screen().Fg(2, 21), kBlue);
}

}  // namespace
}  // namespace harness
