// The setup's screens on a scripted console: the answer editor's rules, the
// colour steps, the booth list's lines and the limits of the general options.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dos_file.h"
#include "setup/booth_list.h"
#include "setup/color_screen.h"
#include "setup/general_options.h"
#include "setup/topic_editor.h"
#include "setup_test_files.h"

namespace {

using setuptest::AnswerAt;
using setuptest::AnswerFile;

// In the scripts below "v" moves the bar down, \r is Enter, \x1b is Esc, and \x19 clears a field
// before new text is typed.
class ScreensTest : public setuptest::SetupTest {};

TEST(StepColor, ForegroundsSkipBlackBackgroundsWrapAtSeven) {
  data::ConfigRecord c;
  c.ShadeColor = 15;
  ASSERT_TRUE(setup::StepColor(c, 'E'));
  EXPECT_EQ(c.ShadeColor, 1);
  // Foregrounds run from 1 to 15, so fifteen steps come back to the start. Backgrounds run from 0
  // to 7 and need eight.
  for (int i = 0; i < 15; ++i) setup::StepColor(c, 'E');
  EXPECT_EQ(c.ShadeColor, 1);  // fifteen steps: round once
  c.BarBackColor = 7;
  setup::StepColor(c, 'M');
  EXPECT_EQ(c.BarBackColor, 0);
  for (int i = 0; i < 8; ++i) setup::StepColor(c, 'M');
  EXPECT_EQ(c.BarBackColor, 0);
  c.InputBackColor = 200;  // a hand-made file
  setup::StepColor(c, 'R');
  EXPECT_EQ(c.InputBackColor, 0);
  // A foreground beyond 15 restarts at 1, just as a background beyond 7 restarts at 0.
  c.NormalColor = 99;
  setup::StepColor(c, 'J');
  EXPECT_EQ(c.NormalColor, 1);
  data::ConfigRecord before = c;
  // Keys outside A to R return false and change nothing. A lower-case "a" is refused too, so a
  // caller must pass capitals.
  for (int key : {int{'S'}, int{'Z'}, int{'0'}, int{'a'}, 0})
    EXPECT_FALSE(setup::StepColor(c, static_cast<uint8_t>(key)));
  EXPECT_EQ(c, before);
  // Every letter A-R steps its own field: the eighteen fields, FrameColor3 not among them.
  data::ConfigRecord d;
  // Starting from the defaults, one step on each letter would show two letters sharing a field or
  // one reaching FrameColor3.
  for (uint8_t key = 'A'; key <= 'R'; ++key) setup::StepColor(d, key);
  EXPECT_EQ(d.FrameColor3, data::ConfigRecord{}.FrameColor3);
  EXPECT_EQ(d.FrameColor1, 1);  // 15 -> 1
  EXPECT_EQ(d.LowerColor, 8);
  EXPECT_EQ(d.InputBackColor, 2);
}

TEST(FormatBoothLine, ThreeColumnsAndTheCutAtSeventy) {
  data::BoothRecord b = setuptest::Booth("A topic", {});
  b.Creator.Set("Sam");
  EXPECT_EQ(setup::FormatBoothLine(b, setup::ColumnMode::Topics), "A topic");
  EXPECT_EQ(setup::FormatBoothLine(b, setup::ColumnMode::Questions), "Q A topic");
  // The creator is padded to 32 columns before the topic: "Sam" and 29 spaces.
  EXPECT_EQ(setup::FormatBoothLine(b, setup::ColumnMode::CreatorsTopics),
            "Sam" + std::string(29, ' ') + "A topic");
  // 32 + 39 = 71 characters: cut to 69 and the mark.
  b.Topic.Set(std::string(39, 't'));
  std::string line = setup::FormatBoothLine(b, setup::ColumnMode::CreatorsTopics);
  EXPECT_EQ(line.size(), 70u);
  EXPECT_EQ(line.substr(32), std::string(37, 't') + "\xAF");
  b.Topic.Set(std::string(38, 't'));  // exactly 70: shown whole
  EXPECT_EQ(setup::FormatBoothLine(b, setup::ColumnMode::CreatorsTopics),
            "Sam" + std::string(29, ' ') + std::string(38, 't'));
  b.Question.Set(std::string(60, 'q'));
  EXPECT_EQ(setup::FormatBoothLine(b, setup::ColumnMode::Questions), std::string(60, 'q'));
}

TEST_F(ScreensTest, AllSixtyFourAnswersStayAndAnUnchangedVisitAppendsThemAgain) {
  AnswerFile asw;
  std::vector<int32_t> positions;
  // Answer 3 is 70 characters, longer than the 60 the editor keeps, so it is the one answer whose
  // copy differs in size.
  for (int i = 1; i <= 64; ++i)
    positions.push_back(
        asw.Add(i == 3 ? std::string(70, 'L') : std::string("a").append(std::to_string(i))));
  datatest::WriteFileBytes("PLARK.ASW", asw.bytes);
  data::BoothRecord booth = setuptest::Booth("full", positions);
  const size_t oldSize = asw.bytes.size();
  console_.Script("\x1b");
  ASSERT_TRUE(setup::AnswerEditor(State(), booth));
  datatest::Bytes after = datatest::ReadFileBytes("PLARK.ASW");
  // The answers are written again after the old ones, which stay in the file. The second copy has
  // the old size less answer 3's 71 bytes, its text and one more, plus 61 for the shortened text.
  EXPECT_EQ(after.size(), oldSize + (oldSize - 71) + 61);  // answer 3 written back cut to 60
  // Every new position must point into the appended part, so none still refers to an old copy.
  for (size_t j = 0; j < 64; ++j) EXPECT_GE(booth.AnswerPos[j], static_cast<int32_t>(oldSize)) << j;
  EXPECT_EQ(AnswerAt(after, booth.AnswerPos[2]), std::string(60, 'L'));
  EXPECT_EQ(AnswerAt(after, booth.AnswerPos[63]), "a64");
  EXPECT_EQ(State().config.PackPending, 1);
}

TEST_F(ScreensTest, TheBarReachesSlotSixtyFourAndStopsThere) {
  AnswerFile asw;
  int32_t first = asw.Add("one");
  datatest::WriteFileBytes("PLARK.ASW", asw.bytes);
  data::BoothRecord booth = setuptest::Booth("b", {first}, {9});
  // Reaching slot 64 from slot 1 takes 63 steps. The seven extra ones must neither move past it
  // nor wrap to the top.
  console_.Script(std::string(70, 'v') +
                  "\r\x19last\r"
                  "\x1b");
  ASSERT_TRUE(setup::AnswerEditor(State(), booth));
  // Slot 64 got the text, but the list ends at slot 2, the first "-".
  EXPECT_EQ(setup::FormatBoothLine(booth, setup::ColumnMode::Topics), "b");
  EXPECT_EQ(booth.AnswerPos[1], -1);
  EXPECT_EQ(AnswerAt(datatest::ReadFileBytes("PLARK.ASW"), booth.AnswerPos[0]), "one");
  // The kept answer is written again but its votes stay with it.
  EXPECT_EQ(booth.VoteCount[0], 9);
}

TEST_F(ScreensTest, AnAnswerAfterAGapIsNotKept) {
  AnswerFile asw;
  int32_t a = asw.Add("one"), b = asw.Add("two");
  datatest::WriteFileBytes("PLARK.ASW", asw.bytes);
  data::BoothRecord booth = setuptest::Booth("b", {a, b});
  console_.Script(
      "vvv\r\x19"
      "four\r"
      "\x1b");  // slot 4, after the "-" of slot 3
  ASSERT_TRUE(setup::AnswerEditor(State(), booth));
  datatest::Bytes after = datatest::ReadFileBytes("PLARK.ASW");
  EXPECT_EQ(AnswerAt(after, booth.AnswerPos[1]), "two");
  EXPECT_EQ(booth.AnswerPos[2], -1);
  // Both kept answers are appended once, doubling the file. Any more would mean that "four" had
  // been written too.
  EXPECT_EQ(after.size(), asw.bytes.size() * 2);
}

TEST_F(ScreensTest, WithoutAnAnswerFileTheBoothStaysAsItWas) {
  data::BoothRecord booth = setuptest::Booth("b", {0, 4});
  const data::BoothRecord before = booth;
  // The key answers the error box. The editor then returns false, leaving the positions and the
  // pack flag alone and creating no answer file.
  console_.Script("x");
  EXPECT_FALSE(setup::AnswerEditor(State(), booth));
  EXPECT_EQ(booth.AnswerPos, before.AnswerPos);
  EXPECT_EQ(State().config.PackPending, 0);
  EXPECT_FALSE(host::FileExists("PLARK.ASW"));
}

TEST_F(ScreensTest, TopicEditorDTwiceLeavesAllowNewAndEditsStayWithinTheirFields) {
  data::BoothRecord booth = setuptest::Booth("t", {});
  booth.AllowNew = 1;
  // The first "d" turns AllowNew off and the second turns it on again. The 40 characters typed for
  // the creator are limited to its 30.
  console_.Script(
      "dd"
      "c\x19" +
      std::string(40, 'n') +
      "\r"
      "\x1b");
  EXPECT_FALSE(setup::TopicEditor(State(), booth));
  EXPECT_EQ(booth.AllowNew, 1);
  EXPECT_EQ(booth.Creator.Text(), std::string(30, 'n'));
}

TEST_F(ScreensTest, GeneralOptionsKeepEveryLimitInItsRange) {
  data::ConfigRecord& c = State().config;
  c.MaxAnswers = 200;  // a hand-made file
  c.InactivityDays = 90;
  c.MaxBooths = -3;
  // C: Enter on the shown 200; D: Esc in the field; B: nothing typed.
  console_.Script(
      "c\r"
      "d\x1b"
      "b\b\b\r"
      "\x1b");
  setup::GeneralOptions(State());
  EXPECT_EQ(c.MaxAnswers, 64);
  EXPECT_EQ(c.InactivityDays, 64);
  EXPECT_EQ(c.MaxBooths, 0);
  // Closing must blank the window's rows, 18 to 24, across the full width.
  for (int row = 18; row <= 24; ++row)
    EXPECT_EQ(console_.Text(1, row, 80), std::string(80, ' ')) << row;
}

TEST_F(ScreensTest, GeneralOptionsIgnoreFunctionKeys) {
  data::ConfigRecord before = State().config;
  // F8-F10 carry the scan codes of B-D: they must not open those fields.
  console_.Extended(host::scan::F8);
  console_.Extended(host::scan::F10);
  console_.Script("\r");
  setup::GeneralOptions(State());
  EXPECT_EQ(State().config, before);
  // All three keys were read, so the function keys were skipped and Enter ended the screen.
  EXPECT_EQ(console_.KeysLeft(), 0u);
}

}  // namespace
