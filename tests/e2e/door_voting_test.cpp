// Voting and results end to end: paging at eleven, "Vote on all new
// topics?", the wrong-state messages, "Other", the confirmation.

#include "door_e2e.h"

namespace harness {
namespace {

// Checks the voting and results screens against seeded booths, from what is listed and refused to
// what ends up in the files. The helpers walk a started door from the main menu to a known prompt
// and hand back the first step that failed, so a test can begin where its subject begins. Rows 9
// to 19 hold a page of eleven entries, and many expected rows and page counts follow from that.
// Several keys are often sent in one string; the door takes them in order, one prompt after
// another.
std::string Numbered(const char* stem, int n) {
  return std::string(stem).append(std::to_string(n));
}

// Into the voting list, at its "Vote on all new topics?".
::testing::AssertionResult ToVoteOnAllNew(DoorProcess& door) {
  // Item 1 of the main menu is voting, item 2 further down is the results.
  auto list = ToBoothList(door, 1);
  if (!list) return list;
  return WaitFor(door.Caller(), kVoteOnAllNew);
}

// From the results list into the results of booth `number`.
::testing::AssertionResult ToResultsOf(DoorProcess& door, std::string_view number) {
  // The caller must already have voted on the booth, or the door refuses the number and the
  // results prompt does not come.
  auto list = ToBoothList(door, 2);
  if (!list) return list;
  auto select = WaitFor(door.Caller(), kSelect);
  if (!select) return select;
  return SendUntil(door.Caller(), std::string(number) + "\r", kResults);
}

// Twelve booths are one more than a page holds, so the last stands alone at row 9 of the second
// page. The ten rows under it must be blank, or the first page was not cleared.
TEST(DoorVoting, TheListPagesAtElevenBooths) {
  Node node;
  for (int i = 1; i <= 12; ++i) node.AddBooth(Numbered("Topic ", i), "?", {"a", "b"});
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToBoothList(door, 1));
  ASSERT_TRUE(WaitFor(caller, kMore));
  EXPECT_TRUE(t.ShowsAt("[01] Topic 1", 1, 9));
  EXPECT_TRUE(t.ShowsAt("[11] Topic 11", 1, 19));
  // Column 1 is the bracket, so column 2 is the first digit.
  EXPECT_EQ(t.Fg(2, 9), 9);  // the number in HighlightColor
  ASSERT_TRUE(SendUntil(caller, "y", kVoteOnAllNew));
  EXPECT_TRUE(t.RowIs(9, "[12] Topic 12"));
  for (int row = 10; row <= 19; ++row) EXPECT_TRUE(t.RowIs(row, "")) << row;
}

// "n" stops the listing, not the visit: the question about all new topics still follows, with the
// page left on screen.
TEST(DoorVoting, MoreNEndsTheListingAtTheFirstPage) {
  Node node;
  for (int i = 1; i <= 11; ++i) node.AddBooth(Numbered("Topic ", i), "?", {"a", "b"});
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToBoothList(door, 1));
  // Exactly eleven: "More?" after the eleventh all the same.
  ASSERT_TRUE(WaitFor(caller, kMore));
  ASSERT_TRUE(SendUntil(caller, "n", kVoteOnAllNew));
  EXPECT_TRUE(caller.Screen().ShowsAt("[11] Topic 11", 1, 19));
}

// Fourteen answers and "Other" make 15 choices: eleven on the first page and four on the second,
// at rows 9 to 12.
TEST(DoorVoting, AnswersPageAtElevenAndOtherComesLast) {
  Node node;
  std::vector<std::string> answers;
  for (int i = 1; i <= 14; ++i) answers.push_back(Numbered("Answer ", i));
  node.AddBooth("Many", "Which?", answers, {}, true);
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToVoteOnAllNew(door));
  ASSERT_TRUE(SendUntil(caller, "n", kSelect));
  ASSERT_TRUE(SendUntil(caller, "1\r", kMore));
  EXPECT_TRUE(t.ShowsAt("[01] Answer 1", 1, 9));
  EXPECT_TRUE(t.ShowsAt("[11] Answer 11", 1, 19));
  // Enter at "More?" counts as yes.
  ASSERT_TRUE(SendUntil(caller, "\r", kSelect));
  EXPECT_TRUE(t.RowIs(9, "[12] Answer 12"));
  EXPECT_TRUE(t.RowIs(11, "[14] Answer 14"));
  EXPECT_TRUE(t.RowIs(12, "[15] Other"));
  // 16 cannot be typed: the "6" is refused.
  size_t since = caller.RawSize();
  caller.Send("16");
  ASSERT_TRUE(caller.WaitForRaw("1", since));
  // The "1" may be echoed before the "6" is handled, so the door has to settle before its refusal
  // can be seen. The space after "1" in the next check is where a "6" would stand.
  ASSERT_TRUE(Settled(door));
  EXPECT_TRUE(t.ShowsAt("Select: 1 ", 4, 21));
  // Backspace takes the "1" away again, so Enter finds an empty field.
  caller.Send("\b\r");  // nothing chosen: back to the list
  ASSERT_TRUE(WaitForList(caller, "[01] Many", 9));
}

TEST(DoorVoting, OtherCanBeChosenAfterMoreNHidIt) {
  Node node;
  std::vector<std::string> answers;
  for (int i = 1; i <= 11; ++i) answers.push_back("Answer " + std::to_string(i));
  node.AddBooth("Open", "Which?", answers, {}, true);
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToBoothList(door, 1));
  ASSERT_TRUE(SendUntil(caller, "n", kSelect));
  // The eleventh answer is followed by "Other": the page asks first.
  ASSERT_TRUE(SendUntil(caller, "1\r", kMore));
  EXPECT_TRUE(caller.Screen().RowIs(19, "[11] Answer 11"));
  ASSERT_TRUE(SendUntil(caller, "n", kSelect));
  // Stopping at the first page hides "Other" but does not remove it: after eleven answers it is
  // still number 12.
  EXPECT_FALSE(caller.Screen().Shows("Other"));
  caller.Send("12\r");
  ASSERT_TRUE(caller.WaitForText("[Enter New Vote Choice]", 29, 6));
}

TEST(DoorVoting, ResultsPageAtElevenAnswers) {
  Node node;
  const int anna = node.AddUser("Anna Smith");
  const int john = node.AddUser("John Smith");
  std::vector<std::string> answers;
  std::vector<uint16_t> votes;
  for (int i = 1; i <= 12; ++i) {
    answers.push_back(Numbered("Answer ", i));
    // The two votes both go to the last answer, so the first page shows only zeros and the leader
    // is found on the second. This shows that the percentages and the blinking are worked out over
    // the whole booth, not per page.
    votes.push_back(i == 12 ? 2 : 0);
  }
  node.AddBooth("Many", "Which?", answers, votes, false, {anna, john});
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToResultsOf(door, "1"));
  ASSERT_TRUE(Settled(door));
  EXPECT_TRUE(t.ShowsAt("[11] Answer 11", 1, 19));
  EXPECT_TRUE(t.ShowsAt("0.0% (0 Votes)", 63, 19));
  EXPECT_FALSE(t.Blink(6, 19));
  EXPECT_TRUE(t.ShowsAt("Topic 00001", 4, 21));
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForText("[12] Answer 12", 1, 9));
  ASSERT_TRUE(WaitFor(caller, kResults));
  EXPECT_TRUE(t.ShowsAt("100.0% (2 Votes)", 63, 9));
  EXPECT_TRUE(t.Blink(6, 9));
  // The second page holds one answer, and nothing of the first page may be left below it.
  EXPECT_TRUE(t.RowIs(10, ""));
  // Offset 45 is column 46. The 16 characters are two brackets around 14 full blocks, the whole
  // bar at 100%.
  EXPECT_EQ(t.RowCp437(9).substr(45, 16), "[" + std::string(14, '\xDB') + "]");
}

TEST(DoorVoting, TheLeadingAnswerBlinksOnTheSysopsScreenAsOnTheCallers) {
  Node node;
  const int john = node.AddUser("John Smith");
  node.AddBooth("First", "One?", {"a", "b"}, {1, 0}, false, {john});
  DoorProcess door(node.Door());
  ASSERT_TRUE(ToBoothList(door, 2));
  ASSERT_TRUE(WaitFor(door.Caller(), kSelect));
  ASSERT_TRUE(SendUntil(door.Caller(), "1\r", kResults));
  // The console is drawn over its own connection, so the caller's prompt being there says nothing
  // about the sysop's.
  ASSERT_TRUE(WaitFor(door.Console(), kResults));
  for (Side* side : {&door.Caller(), &door.Console()}) {
    // Column 6 is the leader's text and column 46 its bar; the same cell one row down belongs to
    // the answer without votes.
    EXPECT_TRUE(side->Screen().Blink(6, 9)) << side->Name();
    EXPECT_FALSE(side->Screen().Blink(46, 9)) << side->Name();
    EXPECT_FALSE(side->Screen().Blink(6, 10)) << side->Name();
  }
}

TEST(DoorVoting, AResultLineNeverReachesColumn80) {
  // 100 votes at 100.0% make 80 characters; on the sysop's PC screen the
  // 80th would wrap and the line end leave a blank row under it.
  Node node;
  const int john = node.AddUser("John Smith");
  // The counts are seeded directly, so 100 votes can stand beside a single voter.
  node.AddBooth("Big", "Which?", {"Yes", "No"}, {100, 0}, false, {john});
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToResultsOf(door, "1"));
  // The figures start at column 63, and "100.0% (100 Votes)" has 18 characters, so the closing
  // bracket would land in column 80. The line is cut just before it.
  EXPECT_TRUE(caller.Screen().ShowsAt("100.0% (100 Votes", 63, 9));
  EXPECT_EQ(caller.Screen().At(80, 9).cp437, ' ');
  ASSERT_TRUE(WaitFor(door.Console(), kResults));
  // Had the line above wrapped, the second answer would be at row 11 on this screen.
  EXPECT_TRUE(door.Console().Screen().ShowsAt("[02] No", 1, 10));
  EXPECT_TRUE(SameCells(caller.Screen(), door.Console().Screen(), 9, 11));
}

// The list waits for the user file, which another node holds: the caller
// and the sysop already see the list's headers while it waits.
TEST(DoorVoting, TheListsHeadersAreShownBeforeAWaitForTheUserFile) {
  Node node;
  node.AddBooth("First", "One?", {"a", "b"});
  DoorProcess door(node.Door());
  // Reached before the lock is taken, so that the wait falls in the list and not in the start.
  ASSERT_TRUE(ToMainMenu(door));
  HeldFileLock held(node.dir.Work() + "/PLARK.USR");
  ASSERT_TRUE(held.Held());
  door.Caller().Send("\r");
  EXPECT_TRUE(door.Caller().WaitForTextAnywhere("Available Topics:"));
  EXPECT_TRUE(door.Console().WaitForTextAnywhere("Available Topics:"));
  // The topic names must not have been sent yet: if they had, the door was not waiting for the
  // user file and the test would show nothing.
  EXPECT_EQ(door.Caller().Raw().find("First"), std::string::npos);
  ASSERT_TRUE(held.Release());
  EXPECT_TRUE(WaitFor(door.Caller(), kVoteOnAllNew));
  EXPECT_TRUE(door.Caller().Screen().ShowsAt("[01] First", 1, 9));
}

TEST(DoorVoting, VoteOnAllNewRunsThroughEveryBoothNotVotedOn) {
  Node node;
  const int john = node.AddUser("John Smith");
  node.AddBooth("First", "One?", {"a", "b"});
  // John has voted here, so this booth has to be left out both of the list and of the run.
  node.AddBooth("Second", "Two?", {"c", "d"}, {1, 0}, false, {john});
  node.AddBooth("Third", "Three?", {"e", "f"});
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToVoteOnAllNew(door));
  EXPECT_TRUE(t.ShowsAt("[01] First", 1, 9));
  // The number is the booth's place in the file, not its row: the third booth stays 03 though it
  // is listed second.
  EXPECT_TRUE(t.ShowsAt("[03] Third", 1, 10));
  caller.Send("\r");  // Enter counts as Y
  ASSERT_TRUE(caller.WaitForText("First", 38, 5));
  ASSERT_TRUE(WaitFor(caller, kSelect));
  caller.Send("0\r");  // 0 is refused as a first digit; Enter skips the booth
  ASSERT_TRUE(caller.WaitForText("Third", 38, 5));
  ASSERT_TRUE(WaitFor(caller, kSelect));
  ASSERT_TRUE(SendUntil(caller, "2\r", kVoteForThis));
  ASSERT_TRUE(SendUntil(caller, "y", kResults));
  caller.Send("\r");
  ASSERT_TRUE(WaitForItem(caller, 1));
  // Looks through the whole visit's output, so the voted booth was not shown even for a moment.
  EXPECT_EQ(caller.Raw().find("Second"), std::string::npos);
  std::vector<data::BoothRecord> booths = node.ReadBooths();
  // Skipping with Enter records nothing, so the booth stays open to him.
  EXPECT_EQ(booths[0].Voted[static_cast<size_t>(john)], 0);
  EXPECT_EQ(booths[2].Voted[static_cast<size_t>(john)], 1);
  EXPECT_EQ(booths[2].VoteCount[1], 1);
}

TEST(DoorVoting, AfterOneVoteTheListComesBackWithoutItAndWithoutTheQuestion) {
  Node node;
  node.AddBooth("First", "One?", {"a", "b"});
  node.AddBooth("Second", "Two?", {"c", "d"});
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToVoteOnAllNew(door));
  ASSERT_TRUE(SendUntil(caller, "n", kSelect));
  // Booth 1, answer 1, then "y" to confirm.
  ASSERT_TRUE(SendUntil(caller, "1\r1\ry", kResults));
  caller.Send("\r");
  ASSERT_TRUE(WaitForList(caller, "[02] Second", 9));
  // With the first booth gone, the second moves up to row 9 and the row below is empty.
  EXPECT_TRUE(t.RowIs(10, ""));
  // The wrong state: booth 1 is voted on now.
  caller.Send("1\r");
  ASSERT_TRUE(caller.WaitForText("You have already voted on that topic! " + Utf("\xC3"), 4, 21));
  // The notice takes the place of the prompt for a pause, after which a number can be typed again.
  ASSERT_TRUE(PassPause(door, 1.1, kSelect));
  caller.Send("\r");
  ASSERT_TRUE(WaitForItem(caller, 1));
}

TEST(DoorVoting, ResultsOfABoothNotVotedOnAreRefused) {
  Node node;
  const int john = node.AddUser("John Smith");
  node.AddBooth("First", "One?", {"a", "b"}, {1, 0}, false, {john});
  node.AddBooth("Second", "Two?", {"c", "d"});
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToBoothList(door, 2));
  ASSERT_TRUE(WaitFor(caller, kSelect));
  EXPECT_TRUE(caller.Screen().RowIs(9, "[01] First"));
  EXPECT_TRUE(caller.Screen().RowIs(10, ""));
  // Booth 2 exists but is not listed. Its number is still accepted as typed, so the refusal comes
  // as a message and not as a dead key.
  caller.Send("2\r");
  ASSERT_TRUE(caller.WaitForText("You have not voted on that topic yet! " + Utf("\xC3"), 4, 21));
  ASSERT_TRUE(PassPause(door, 1.1, kSelect));
  // The refusal must leave the prompt usable, so a booth he did vote on still opens.
  caller.Send("1\r");
  ASSERT_TRUE(caller.WaitForText("100.0% (1 Vote)", 63, 9));
}

TEST(DoorVoting, NoAtTheConfirmationLeavesTheBoothAsItWas) {
  Node node;
  node.AddBooth("First", "One?", {"a", "b"});
  // The files are written here, ahead of the door's start, so that there is something to compare
  // with byte for byte at the end.
  const std::string before = [&] {
    node.Write();
    return node.dir.ReadFile("PLARK.DAT");
  }();
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToVoteOnAllNew(door));
  // "n" declines voting on all, "1" picks the booth, "2" the answer.
  ASSERT_TRUE(SendUntil(caller, "n1\r2\r", kVoteForThis));
  caller.Send("n");
  // Back at the list: the booth is still there to vote on.
  ASSERT_TRUE(WaitForList(caller, "[01] First", 9));
  // The bottom edge of the frame, 1 + 78 + 1 = 80 characters, must be whole again after the
  // confirmation was shown above it.
  EXPECT_EQ(caller.Screen().RowCp437(22), "\xC0" + std::string(78, '\xC4') + "\xD9");
  EXPECT_EQ(node.dir.ReadFile("PLARK.DAT"), before);
}

TEST(DoorVoting, OtherAddsTheCallersOwnAnswerThroughTheFilter) {
  Node node;
  // Set before the door starts, so that it runs with the filter on.
  node.config.ProfanityFilter = 1;
  node.AddBooth("Pets", "Best pet?", {"Cat", "Dog", "Fish"}, {2, 1, 0}, true);
  const std::string answersBefore = node.answers;
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToVoteOnAllNew(door));
  caller.Send("n1\r");
  // "Other" has the number after the last answer: three answers make it 4, at row 12.
  ASSERT_TRUE(WaitForList(caller, "[04] Other", 12));
  caller.Send("4\r");
  ASSERT_TRUE(caller.WaitForText("[Enter New Vote Choice]", 29, 6));
  EXPECT_TRUE(t.ShowsAt("[Best pet?]", 35, 5));
  caller.Send("Dickens the dog\r");
  // The filter covers four letters with as many asterisks, inside a longer word too, so the length
  // stays the same. The caller sees the filtered text before he confirms it.
  ASSERT_TRUE(caller.WaitForText("[****ens the dog] " + Utf("\xC3"), 4, 21));
  ASSERT_TRUE(WaitFor(caller, kVoteForThis));
  ASSERT_TRUE(SendUntil(caller, "y", kResults));
  EXPECT_TRUE(t.ShowsAt("[04] ****ens the dog", 1, 12));
  // The counts were 2, 1, 0 and his own vote adds a fourth: 1 of 4 is 25.0%.
  EXPECT_TRUE(t.ShowsAt("25.0% (1 Vote)", 63, 12));
  EXPECT_TRUE(t.Blink(6, 9));  // Cat leads
  EXPECT_FALSE(t.Blink(6, 12));
  caller.Send("\r");
  // This was the only booth, so no list is left to come back to.
  ASSERT_TRUE(caller.WaitForText("There are no new booths to vote on.  Press any key...", 4, 21));

  data::BoothRecord booth = node.ReadBooths()[0];
  EXPECT_EQ(node.AnswersOf(booth),
            (std::vector<std::string>{"Cat", "Dog", "Fish", "****ens the dog"}));
  // The new answer starts where the answer file used to end, at its length byte.
  EXPECT_EQ(booth.AnswerPos[3], static_cast<int32_t>(answersBefore.size()));
  EXPECT_EQ(booth.AnswerPos[4], -1);
  EXPECT_EQ(booth.VoteCount[3], 1);
  // 0x0F is 15, the length of the filtered answer. The earlier answers keep their place, so
  // positions held by other booths stay valid.
  EXPECT_EQ(node.dir.ReadFile("PLARK.ASW"), answersBefore +
                                                "\x0F"
                                                "****ens the dog");
}

// Asking for "Other" and then pressing Enter on the empty field goes back to the list with no vote
// and no answer stored.
TEST(DoorVoting, AnEmptyOwnAnswerChangesNothing) {
  Node node;
  node.AddBooth("Pets", "Best pet?", {"Cat"}, {}, true);
  node.Write();
  const std::string before = node.dir.ReadFile("PLARK.DAT");
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToVoteOnAllNew(door));
  // With one answer in the booth, "Other" is number 2.
  caller.Send("n1\r2\r");
  ASSERT_TRUE(caller.WaitForText("[Enter New Vote Choice]", 29, 6));
  ASSERT_TRUE(Settled(door));
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitForText("[01] Pets", 1, 9));
  EXPECT_EQ(node.dir.ReadFile("PLARK.DAT"), before);
}

TEST(DoorVoting, ABoothWithoutOtherTakesOnlyItsAnswers) {
  Node node;
  node.AddBooth("Pets", "Best pet?", {"Cat", "Dog", "Fish"});
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToVoteOnAllNew(door));
  caller.Send("n1\r");
  ASSERT_TRUE(WaitForList(caller, "[03] Fish", 11));
  EXPECT_TRUE(t.RowIs(12, ""));
  // With three answers "4" cannot begin a valid number, so it is dropped and only the "3" shows.
  caller.Send("43");
  ASSERT_TRUE(caller.WaitForText("Select: 3", 4, 21));
}

TEST(DoorVoting, ABoothHolding64AnswersOffersNoOther) {
  Node node;
  std::vector<std::string> answers;
  for (int i = 1; i <= 64; ++i) answers.push_back(Numbered("A", i));
  // "Other" is allowed here, but 64 answers leave no slot for another, so it must not be offered.
  node.AddBooth("Full", "Which?", answers, {}, true);
  node.Write();
  const std::string dat = node.dir.ReadFile("PLARK.DAT");
  const std::string asw = node.dir.ReadFile("PLARK.ASW");
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToVoteOnAllNew(door));
  caller.Send("n1\r");
  // Five full pages hold 5 * 11 = 55 answers. The sixth starts at 56 and has nine, at rows 9 to
  // 17.
  for (int page = 1; page <= 5; ++page) {
    ASSERT_TRUE(WaitFor(caller, kMore)) << page;
    // The prompt reads the same on every page, so the wait above can be met by the previous one.
    // Settling makes sure the last "y" was taken before the next is sent.
    ASSERT_TRUE(Settled(door));
    caller.Send("y");
  }
  ASSERT_TRUE(WaitFor(caller, kSelect));
  EXPECT_TRUE(t.RowIs(9, "[56] A56"));
  EXPECT_TRUE(t.RowIs(17, "[64] A64"));
  EXPECT_TRUE(t.RowIs(18, ""));
  // "65" is past the last answer, so the "5" is refused. The "6" stays, and the "4" sent next
  // completes 64.
  caller.Send("65");
  ASSERT_TRUE(caller.WaitForText("Select: 6 ", 4, 21));
  caller.Send("4\r");
  ASSERT_TRUE(caller.WaitForText("[A64] " + Utf("\xC3"), 4, 21));
  caller.Send("n");
  ASSERT_TRUE(WaitForList(caller, "[01] Full", 9));
  EXPECT_EQ(node.dir.ReadFile("PLARK.DAT"), dat);
  EXPECT_EQ(node.dir.ReadFile("PLARK.ASW"), asw);
}

TEST(DoorVoting, TopicsShowTheirColourCodesCentredOnWhatIsVisible) {
  Node node;
  // A code takes up no room on screen: "~C" and "~9" set a colour, "~~" shows one tilde, and "~I~"
  // comes out as John Smith.
  node.AddBooth("~CHot ~9Cold~~ ~I~", "~GPick 1 of 2!", {"~Ared", "~~plain"});
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToVoteOnAllNew(door));
  EXPECT_TRUE(t.RowIs(9, "[01] Hot Cold~ John Smith"));
  // The code's character is the colour as a hex digit: C is 12, and the A of "~Ared" further down
  // is 10.
  EXPECT_EQ(t.Fg(6, 9), 12);  // ~C light red
  EXPECT_EQ(t.Fg(10, 9), 9);  // ~9 light blue
  caller.Send("n1\r");
  ASSERT_TRUE(WaitForList(caller, "[02] ~plain", 10));
  // "Hot Cold~ John Smith" has 20 visible characters: column 40 - 10.
  EXPECT_TRUE(t.ShowsAt("Hot Cold~ John Smith", 30, 5));
  // Columns 3 to 29 are blank, so nothing stands to the left of the centred topic.
  EXPECT_TRUE(t.ShowsAt(std::string(27, ' '), 3, 5));
  // "~G": upper, lower, digit and other characters each in their colour.
  EXPECT_TRUE(t.ShowsAt("Pick 1 of 2!", 34, 6));
  // Twelve visible characters start at 40 - 6 = 34: "P" at 34, "i" at 35, the space at 38 and "1"
  // at 39. The space takes the symbol colour.
  EXPECT_EQ(t.Fg(34, 6), 15);  // UpperColor
  EXPECT_EQ(t.Fg(35, 6), 7);   // LowerColor
  EXPECT_EQ(t.Fg(39, 6), 11);  // DigitColor
  EXPECT_EQ(t.Fg(38, 6), 9);   // SymbolColor
  EXPECT_TRUE(t.RowIs(9, "[01] red"));
  EXPECT_EQ(t.Fg(6, 9), 10);
  EXPECT_TRUE(t.RowIs(10, "[02] ~plain"));
}

TEST(DoorVoting, AnotherNodesCleanupMovingTheCallerDownChangesNothingHeSees) {
  Node node;
  // A last visit in 1990 is old enough for the cleanup to remove this record, which stands before
  // John's.
  node.AddUser("Old Timer", common::PackDateTime(1990, 1, 1));
  const int john = node.AddUser("John Smith");
  node.AddBooth("Voted on", "Done?", {"a", "b"}, {1, 0}, false, {john});
  node.AddBooth("Not yet", "Open?", {"c", "d"});
  DoorProcess door(node.Door());
  // John's door is already running, with his record at index 1, when the file changes under it.
  ASSERT_TRUE(ToMainMenu(door));

  // Anna, on another node, leaves: her cleanup removes the old timer, and
  // John's record and his Voted bytes move down by one.
  DorinfoFields anna;
  anna.userFirstName = "ANNA";
  node.dir.MakeDir("node2");
  node.dir.WriteDorinfo(anna, "node2/DORINFO1.DEF");
  // The second door reads Anna's drop file from its own directory but works in the same one as
  // John's, so both share the data files.
  Program second = Program::Plark({"-P" + node.dir.Path("node2") + "/"});
  second.cwd = node.dir.Work();
  {
    DoorProcess other(second);
    ASSERT_TRUE(ToMainMenu(other));
    // Esc at the main menu leaves the door, and with that its cleanup runs.
    other.Caller().Send("\x1b");
    ASSERT_EQ(other.WaitForExit(), 0);
  }
  // Confirms that John moved from index 1 to 0; without the move the rest would prove nothing.
  ASSERT_EQ(node.ReadUsers().at(0).Name.Text(), "John Smith");

  door.Caller().Send("\r");
  ASSERT_TRUE(WaitFor(door.Caller(), kVoteOnAllNew));
  // The first booth is still known as voted on, so his byte was looked up at the new index.
  EXPECT_TRUE(door.Caller().Screen().RowIs(9, "[02] Not yet"));
  EXPECT_TRUE(door.Caller().Screen().RowIs(10, ""));
  door.Caller().Send("y2\ry");
  ASSERT_TRUE(WaitFor(door.Caller(), kResults));
  std::vector<data::BoothRecord> booths = node.ReadBooths();
  EXPECT_EQ(booths[1].Voted[0], 1);  // John's byte, where his record is now
  EXPECT_EQ(booths[1].Voted[1], 0);  // Anna's
}

}  // namespace
}  // namespace harness
