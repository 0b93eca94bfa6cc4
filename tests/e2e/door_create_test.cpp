// Creating a booth end to end: the two limits and their notices, nothing
// written before "Save?" Y, the "Other" rule, the filter on every text.

#include "door_e2e.h"

namespace harness {
namespace {

// Topic, question and the answers, up to the prompt after the last one.
void TypeBooth(Side& caller, const std::string& topic, const std::string& question,
               const std::vector<std::string>& answers) {
  // Each send is followed by a wait for the next prompt at its place on the screen. A failed
  // ASSERT leaves only this helper, so the calling test runs on and fails at its own next wait.
  caller.Send(topic + "\r");
  ASSERT_TRUE(caller.WaitForText("[Enter Question]", 32, 6));
  caller.Send(question + "\r");
  ASSERT_TRUE(caller.WaitForText("Enter Possible Answer #01", 4, 21));
  // The answers go out back to back without a wait, so a caller of this helper has to wait for
  // whatever follows the last one. With an empty list nothing is sent and the prompt for answer 01
  // stays open.
  for (const std::string& a : answers) caller.Send(a + "\r");
}

// The cases are a limit just reached, a limit of zero with no booths, and a count already above
// the limit (3 against 2), so a test for equality alone would not pass.
TEST(DoorCreate, MaxBoothsRefusesBeforeAnyInput) {
  struct Case {
    int maxBooths;
    int booths;
  };
  for (Case c : {Case{1, 1}, Case{0, 0}, Case{2, 3}}) {
    Node node;
    node.config.MaxBooths = static_cast<int16_t>(c.maxBooths);
    // The booths must be added before node.Door(), which writes the data files the door then
    // reads.
    for (int i = 0; i < c.booths; ++i) node.AddBooth("T", "Q", {"a"});
    DoorProcess door(node.Door());
    Side& caller = door.Caller();
    ASSERT_TRUE(ToMainMenu(door));
    // Two downs take the bar from item 1 to item 3 and Enter chooses it. ToCreate cannot be used
    // here because it waits for the topic prompt, which must not appear.
    caller.Send("22\r");
    const std::string notice = "Sorry, the SysOp has set a maximum of " +
                               std::to_string(c.maxBooths) + " booths " + Utf("\xC3");
    ASSERT_TRUE(caller.WaitForText(Utf("\xB4 ") + notice, 2, 21)) << c.maxBooths;
    EXPECT_FALSE(caller.Screen().Find("Enter Topic").has_value());
    ASSERT_TRUE(PassPause(door, 2.3, kMainMenu));
    EXPECT_EQ(node.ReadBooths().size(), static_cast<size_t>(c.booths));
  }
}

// Four answers are typed against a limit of three. The fourth is echoed and then refused, and the
// door goes straight to the save prompt.
TEST(DoorCreate, MaxAnswersRefusesTheNextAnswerAndClosesOther) {
  Node node;
  node.config.MaxAnswers = 3;
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToCreate(door));
  TypeBooth(caller, "Snacks", "Which snack?", {"Chips", "Nuts", "Fruit", "Candy"});
  ASSERT_TRUE(caller.WaitForText(
      Utf("\xB4 ") + "Sorry, the SysOp allows at most 3 answers per booth " + Utf("\xC3"), 2, 21));
  // The list starts at row 9, so answer 04 stands on row 12. It is still on the screen although it
  // will not be stored.
  EXPECT_TRUE(caller.Screen().ShowsAt("[04] Candy", 1, 12));
  ASSERT_TRUE(PassPause(door, 2.3, kSave));
  // Raw() is searched rather than the screen, so a question that was shown and then erased would
  // be found as well.
  EXPECT_EQ(caller.Raw().find("Allow users"), std::string::npos);
  ASSERT_TRUE(SendUntil(caller, "y", kTopicAdded));
  std::vector<data::BoothRecord> booths = node.ReadBooths();
  ASSERT_EQ(booths.size(), 1u);
  EXPECT_EQ(node.AnswersOf(booths[0]), (std::vector<std::string>{"Chips", "Nuts", "Fruit"}));
  // -1 in the slot after the last answer ends the list, here slot 3 after slots 0 to 2.
  EXPECT_EQ(booths[0].AnswerPos[3], -1);
  EXPECT_EQ(booths[0].AllowNew, 0);
  // Each answer is a length byte and its text, so the three start at offsets 0, 6 and 11. The
  // literal is split after each length because C and F are hex digits and would be read as part of
  // the escape.
  EXPECT_EQ(node.dir.ReadFile("PLARK.ASW"),
            "\x05"
            "Chips\x04"
            "Nuts\x05"
            "Fruit");
}

TEST(DoorCreate, MaxAnswersZeroRefusesTheFirst) {
  Node node;
  node.config.MaxAnswers = 0;
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToCreate(door));
  TypeBooth(caller, "Empty", "Nothing?", {"One"});
  ASSERT_TRUE(caller.WaitForText("Sorry, the SysOp allows at most 0 answers per booth", 4, 21));
  ASSERT_TRUE(PassPause(door, 2.3, kSave));
  ASSERT_TRUE(SendUntil(caller, "\r", kTopicAdded));
  data::BoothRecord booth = node.ReadBooths().at(0);
  EXPECT_EQ(booth.AnswerPos[0], -1);
  // Without answers AllowNew would be 1 under a higher limit, as the next test shows; a limit of
  // zero closes it.
  EXPECT_EQ(booth.AllowNew, 0);
  EXPECT_EQ(node.dir.ReadFile("PLARK.ASW"), "");
}

TEST(DoorCreate, NoAnswersOrOneLetVotersAddTheirOwnWithoutAsking) {
  for (int answers : {0, 1}) {
    Node node;
    DoorProcess door(node.Door());
    Side& caller = door.Caller();
    ASSERT_TRUE(ToCreate(door));
    std::vector<std::string> typed;
    if (answers == 1) typed.push_back("Only");
    TypeBooth(caller, "Open", "Your idea?", typed);
    // Enter on the empty answer prompt ends the list and leads directly to the save prompt.
    ASSERT_TRUE(SendUntil(caller, "\r", kSave));
    EXPECT_EQ(caller.Raw().find("Allow users"), std::string::npos);
    ASSERT_TRUE(SendUntil(caller, "Y", kTopicAdded));
    data::BoothRecord booth = node.ReadBooths().at(0);
    EXPECT_EQ(data::AnswerCount(booth), answers);
    EXPECT_EQ(booth.AllowNew, 1);
    EXPECT_EQ(booth.Creator.Text(), "John Smith");
    // Creating a booth does not count as voting in it, so its creator can still vote.
    for (uint8_t v : booth.Voted) EXPECT_EQ(v, 0);
  }
}

TEST(DoorCreate, NothingIsWrittenBeforeSaveY) {
  Node node;
  node.AddBooth("Old", "Old?", {"x"});
  // The files are written here so that their bytes can be kept before the door starts. Door()
  // writes the same records again.
  node.Write();
  const std::string dat = node.dir.ReadFile("PLARK.DAT");
  const std::string asw = node.dir.ReadFile("PLARK.ASW");
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToCreate(door));
  TypeBooth(caller, "New", "New?", {"a", "b"});
  caller.Send("\r");
  ASSERT_TRUE(
      caller.WaitForText("Allow users to add their own responses (\"Other\")? (Y/n)", 4, 21));
  // Topic, question and both answers have been entered by now, so anything saved early would show
  // in this comparison.
  EXPECT_EQ(node.dir.ReadFile("PLARK.DAT"), dat);
  EXPECT_EQ(node.dir.ReadFile("PLARK.ASW"), asw);
  ASSERT_TRUE(SendUntil(caller, "y", kSave));
  caller.Send("n");
  ASSERT_TRUE(caller.WaitForText("Discarded. ", 4, 21));
  ASSERT_TRUE(PassPause(door, 1.1, kMainMenu));
  // Compared again after the refusal, since discarding must not leave answer texts behind either.
  EXPECT_EQ(node.dir.ReadFile("PLARK.DAT"), dat);
  EXPECT_EQ(node.dir.ReadFile("PLARK.ASW"), asw);
}

TEST(DoorCreate, AnEmptyTopicOrQuestionReturnsToTheMenu) {
  for (bool emptyTopic : {true, false}) {
    Node node;
    DoorProcess door(node.Door());
    Side& caller = door.Caller();
    ASSERT_TRUE(ToCreate(door));
    if (!emptyTopic) {
      caller.Send("Topic\r");
      ASSERT_TRUE(caller.WaitForText("[Enter Question]", 32, 6));
    }
    // The same Enter meets the topic prompt in the first round and the question prompt in the
    // second.
    ASSERT_TRUE(SendUntil(caller, "\r", kMainMenu));
    EXPECT_EQ(node.dir.ReadFile("PLARK.DAT"), "");
  }
}

TEST(DoorCreate, TheTwelfthAnswerStartsANewPage) {
  Node node;
  // High enough that the answer limit does not stop the list before the page is full.
  node.config.MaxAnswers = 20;
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  const VTerminal& t = caller.Screen();
  ASSERT_TRUE(ToCreate(door));
  std::vector<std::string> answers;
  for (int i = 1; i <= 11; ++i) answers.push_back("Answer " + std::to_string(i));
  TypeBooth(caller, "Long", "Many?", answers);
  ASSERT_TRUE(caller.WaitForText("Enter Possible Answer #12", 4, 21));
  // The prompt alone does not prove that the old rows are gone, so the rows are read only once the
  // output is quiet.
  ASSERT_TRUE(Settled(door));
  // Answers 1 to 11 filled rows 9 to 19; the twelfth begins again at row 9.
  EXPECT_TRUE(t.RowIs(9, "[12] "));
  for (int row = 10; row <= 20; ++row) EXPECT_TRUE(t.RowIs(row, "")) << row;
  caller.Send("Twelve\r");
  ASSERT_TRUE(caller.WaitForText("[13] ", 1, 10));
  EXPECT_TRUE(t.RowIs(9, "[12] Twelve"));
}

TEST(DoorCreate, EveryTextPassesTheFilter) {
  Node node;
  node.config.ProfanityFilter = 1;
  // The file lists only "darn", so the masking of the topic and the question comes from words
  // outside it.
  node.dir.WriteFile("PLARK.PRO", "; the sysop's own\r\ndarn\r\n");
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToCreate(door));
  TypeBooth(caller, "Cocktail Dick", "dickens?", {"Darn it", "fine"});
  ASSERT_TRUE(caller.WaitForText("Enter Possible Answer #03", 4, 21));
  // "Darn" is masked although the list has it in lower case; "****tail" and "****ens?" below show
  // that a word is also found inside a longer one.
  EXPECT_TRUE(caller.Screen().ShowsAt("[01] **** it", 1, 9));
  EXPECT_TRUE(caller.Screen().ShowsAt("****tail ****", 34, 5));
  EXPECT_TRUE(caller.Screen().ShowsAt("****ens?", 36, 6));
  // Enter ends the answers, n declines the "Other" offer and the last Enter accepts the save.
  ASSERT_TRUE(SendUntil(caller, "\rn\r", kTopicAdded));
  data::BoothRecord booth = node.ReadBooths().at(0);
  EXPECT_EQ(booth.Topic.Text(), "****tail ****");
  EXPECT_EQ(booth.Question.Text(), "****ens?");
  EXPECT_EQ(node.AnswersOf(booth), (std::vector<std::string>{"**** it", "fine"}));
}

TEST(DoorCreate, ColourCodesAreStoredAsTyped) {
  Node node;
  DoorProcess door(node.Door());
  Side& caller = door.Caller();
  ASSERT_TRUE(ToCreate(door));
  TypeBooth(caller, "~CRed~~", "~GWhy?", {"~Agreen"});
  ASSERT_TRUE(caller.WaitForText("[01] green", 1, 9));
  // "[01] " takes five columns, so the answer starts at column 6. The code ~A is not shown but
  // sets colour 10, hex A.
  EXPECT_EQ(caller.Screen().Fg(6, 9), 10);
  // With one answer there is no "Other" question, so the second Enter already answers the save
  // prompt.
  ASSERT_TRUE(SendUntil(caller, "\r\r", kTopicAdded));
  data::BoothRecord booth = node.ReadBooths().at(0);
  EXPECT_EQ(booth.Topic.Text(), "~CRed~~");
  EXPECT_EQ(node.AnswersOf(booth), (std::vector<std::string>{"~Agreen"}));
}

}  // namespace
}  // namespace harness
