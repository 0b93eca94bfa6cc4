// The profanity filter: the built-in words, PLARK.PRO, and masking that
// keeps the text's length and the case of every other letter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_test_dir.h"
#include "door/profanity_filter.h"

namespace {

class DoorFilter : public datatest::DataDir {
 protected:
  // Writes the text as raw bytes, so callers supply their own line ends. A second call replaces
  // the list.
  void WritePro(const std::string& text) {
    datatest::WriteFileBytes("PLARK.PRO", datatest::Bytes(text.begin(), text.end()));
  }
};

TEST_F(DoorFilter, BuiltInWordsInAnyCaseAndInsideLongerWords) {
  struct Case {
    const char* in;
    const char* want;
  };
  // Words match anywhere, not just as whole words: "dickens" loses its first four letters and
  // keeps "ens".
  const Case cases[] = {
      {"Cocktail Dick", "****tail ****"},
      {"dickens", "****ens"},
      {"shit, SHIT and sHiT", "****, **** and ****"},
      {"a BASTARD's pussycat", "a *******'s *****cat"},
      {"nothing to see", "nothing to see"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(door::FilterText(c.in, true), c.want) << c.in;
}

TEST_F(DoorFilter, OffChangesNothingEvenWithAWordList) {
  WritePro("darn\r\n");
  EXPECT_EQ(door::FilterText("Darn this shit", false), "Darn this shit");
}

TEST_F(DoorFilter, TheSysopsWordsAreAddedEachCallAfresh) {
  WritePro("; my words\r\ndarn\r\n");
  EXPECT_EQ(door::FilterText("Darn it", true), "**** it");
  EXPECT_EQ(door::FilterText("Darn it", true), "**** it");
  // Ten built-in words and "darn"; the comment line is not counted.
  EXPECT_EQ(door::LoadProfanityWords().size(), 11u);
  // The file is read again at each call, so "heck" replaces "darn" without a restart.
  WritePro("heck\r\n");
  EXPECT_EQ(door::FilterText("Darn heck", true), "Darn ****");
}

TEST_F(DoorFilter, ListLinesAreTakenWholeAndCutTo15) {
  WritePro("too bad\r\n\r\nabcdefghijklmnopqrs\r\n;darn\r\n");
  std::vector<std::string> words = door::LoadProfanityWords();
  // Ten built-in words and three lines. The empty line keeps its place in the list, the line
  // starting with ";" does not.
  ASSERT_EQ(words.size(), 13u);
  EXPECT_EQ(words[10], "TOO BAD");
  EXPECT_EQ(words[11], "");  // an empty line matches nothing
  EXPECT_EQ(words[12], "ABCDEFGHIJKLMNO");
  EXPECT_EQ(door::FilterText("too bad, too sad, bad darn", true), "*******, too sad, bad darn");
  // The entry was cut after "o", so 15 letters are masked and the "z" stays.
  EXPECT_EQ(door::FilterText("xabcdefghijklmnoz", true), "x***************z");
}

TEST_F(DoorFilter, OnlyCommentsIsLikeNoFile) {
  WritePro(";one\r\n;two\r\n");
  EXPECT_EQ(door::LoadProfanityWords().size(), 10u);
  datatest::WriteFileBytes("PLARK.PRO", {});
  EXPECT_EQ(door::LoadProfanityWords().size(), 10u);
}

TEST_F(DoorFilter, WordsPastTheTwentiethAreIgnored) {
  std::string text;
  // Entries run from w101 to w125, so the twentieth is w120, and 10 + 20 gives 30 words.
  for (int i = 1; i <= 25; ++i) text += std::string("w").append(std::to_string(100 + i)) + "\r\n";
  WritePro(text);
  std::vector<std::string> words = door::LoadProfanityWords();
  ASSERT_EQ(words.size(), 30u);
  EXPECT_EQ(words.back(), "W120");
  EXPECT_EQ(door::FilterText("w120 w121", true), "**** w121");
}

TEST_F(DoorFilter, AnEntryOfOnlyAsterisksEnds) {
  // Masking "***" gives "***" again, so a loop that searches until nothing matches would never
  // finish on such entries.
  WritePro("***\r\n*\r\n");
  EXPECT_EQ(door::FilterText("a *** b shit", true), "a *** b ****");
  // An entry holding "*" among letters still ends: every mask removes a letter.
  EXPECT_EQ(door::MaskWords("**a*aa", {"*A"}), "******");
}

}  // namespace
