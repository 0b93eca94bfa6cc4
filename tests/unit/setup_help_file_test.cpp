// Loading help topics from PLSETUP.HLP, sound and hostile.

#include "setup/help_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "setup_test_files.h"

namespace {

using datatest::Bytes;

using setuptest::HelpFile;
using setuptest::PutInt32;

// What the loader returns in place of a topic when the index is unusable or the name is not in it;
// failures come back as ordinary help lines.
const std::vector<std::string> kCorrupt = {"Cannot locate help topic,",
                                           "help file possibly corrupt."};

class HelpFileTest : public datatest::DataDir {
 protected:
  // The last path is only for display. It differs from the name opened, so a message showing the
  // wrong one would be noticed.
  std::vector<std::string> Load(const Bytes& file, const char* topic = "MAIN") {
    datatest::WriteFileBytes("PLSETUP.HLP", file);
    return setup::LoadHelpTopic("PLSETUP.HLP", topic, "/where/PLSETUP.HLP").lines;
  }
};

TEST_F(HelpFileTest, FindsTheTopicInAnyLetterCase) {
  Bytes file = HelpFile({{"Pack", {"p1"}}, {"mAiN", {"~Head", "line two"}}});
  EXPECT_EQ(Load(file, "MAIN"), (std::vector<std::string>{"~Head", "line two"}));
  EXPECT_EQ(Load(file, "PACK"), (std::vector<std::string>{"p1"}));
  EXPECT_EQ(Load(file, "RESULTS"), kCorrupt);
}

TEST_F(HelpFileTest, AMissingFileNamesThePathItLookedFor) {
  EXPECT_EQ(setup::LoadHelpTopic("PLSETUP.HLP", "MAIN", "/bbs/door/PLSETUP.HLP").lines,
            (std::vector<std::string>{"Cannot locate help file,", "/bbs/door/PLSETUP.HLP"}));
  // 1 + 80 + 12 = 93 characters, too long for a help line. The shortened path must keep its end,
  // where the file name is.
  std::string longPath = "/" + std::string(80, 'd') + "/PLSETUP.HLP";
  auto lines = setup::LoadHelpTopic("PLSETUP.HLP", "MAIN", longPath).lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_LE(lines[1].size(), setup::kHelpLineMax);
  EXPECT_EQ(lines[1].substr(lines[1].size() - 12), "/PLSETUP.HLP");
}

TEST_F(HelpFileTest, ACountThatLiesIsReadOnlyAsFarAsTheIndexGoes) {
  Bytes file = HelpFile({{"GENOPT", {"g"}}, {"MAIN", {"m"}}});
  // The count is the file's first four bytes. The search must go by what the file holds: MAIN, the
  // second entry, is still found, and a missing name ends the search instead of running on. A
  // negative count means no entries at all.
  PutInt32(file, 0, 0x7FFFFFFF);
  EXPECT_EQ(Load(file, "MAIN"), (std::vector<std::string>{"m"}));
  EXPECT_EQ(Load(file, "NOPE"), kCorrupt);
  PutInt32(file, 0, -5);
  EXPECT_EQ(Load(file, "MAIN"), kCorrupt);
  EXPECT_EQ(Load(Bytes{1, 0}, "MAIN"), kCorrupt);  // not even a count
  EXPECT_EQ(Load(Bytes{}, "MAIN"), kCorrupt);
}

TEST_F(HelpFileTest, APositionOutsideTheFileIsCorrupt) {
  Bytes file = HelpFile({{"MAIN", {"m"}}});
  // The last value is the nearest miss, the first byte behind the file. The one before it is the
  // lowest 32-bit number, written as a subtraction because 0x80000000 would be an unsigned
  // literal.
  for (int32_t p : {1 << 30, -5, -0x7FFFFFFF - 1, static_cast<int32_t>(file.size())}) {
    Bytes bad = file;
    // The first index entry starts at byte 4, and its position field follows a length byte and 30
    // name characters.
    PutInt32(bad, 4 + 31, p);
    EXPECT_EQ(Load(bad), kCorrupt) << p;
  }
}

TEST_F(HelpFileTest, NeverHoldsMoreLinesOrWiderLinesThanTheViewer) {
  std::vector<std::string> many(300, "x");
  auto lines = Load(HelpFile({{"MAIN", many}}));
  EXPECT_EQ(lines.size(), setup::kHelpLinesMax);

  // A line claiming 200 characters is cut to 60; the next line is still found.
  Bytes file = HelpFile({{"MAIN", {std::string(200, 'w'), "next"}}});
  lines = Load(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string(60, 'w'));
  EXPECT_EQ(lines[1], "next");

  // A line count far above what is stored: only the lines that are there.
  PutInt32(file, 4 + 35, 0x7FFFFFFF);
  EXPECT_EQ(Load(file).size(), 2u);
  // A negative line count gives an empty topic, not the corrupt message.
  PutInt32(file, 4 + 35, -1);
  EXPECT_TRUE(Load(file).empty());
}

TEST_F(HelpFileTest, ATruncatedTopicKeepsItsWholeLines) {
  Bytes file = HelpFile({{"MAIN", {"one", "two", "three"}}});
  // The length byte of "three" now promises more characters than remain, so that line is dropped
  // whole and not shown in part.
  file.resize(file.size() - 2);  // "three" cut short
  EXPECT_EQ(Load(file), (std::vector<std::string>{"one", "two"}));
  Bytes index = HelpFile({{"MAIN", {"one"}}});
  index.resize(4 + 40);  // the index entry itself cut short
  EXPECT_EQ(Load(index), kCorrupt);
}

TEST_F(HelpFileTest, ANameLengthByteAboveThirtyComparesThirtyCharacters) {
  std::string name(30, 'N');
  Bytes file = HelpFile({{name, {"found"}}});
  // Byte 4 is the length byte of the first name. Taken at its word, 250 would run the comparison
  // far past the 30 characters the name field holds.
  file[4] = 250;
  EXPECT_EQ(Load(file, name.c_str()), (std::vector<std::string>{"found"}));
}

}  // namespace
