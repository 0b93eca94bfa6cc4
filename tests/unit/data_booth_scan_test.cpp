/*
 * Checks the block-wise booth scan against real files: each test writes numbered booths, reads
 * them by record number through one scan, and compares topics. The second test changes the file
 * through another handle to show when the scan sees it.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/data_files.h"
#include "host/dos_file.h"
#include "tests/unit/data_test_dir.h"

namespace {

using datatest::Append;
using datatest::Bytes;
using datatest::EncodeBooth;
using datatest::MakeBooth;
using datatest::WriteFileBytes;

class BoothScanTest : public datatest::DataDir {
 protected:
  void WriteBooths(int count) {
    Bytes file;
    for (int b = 0; b < count; ++b)
      Append(file, EncodeBooth(MakeBooth("Booth " + std::to_string(b))));
    WriteFileBytes("PLARK.DAT", file);
    data::OpenOrCreate(booths_, data::kBoothFileName, data::BoothRecord::kSize);
  }
  host::DosFile booths_;
};

TEST_F(BoothScanTest, ReadsEveryBoothInOrderAcrossBlocks) {
  // Three whole blocks and four booths more, so the loop crosses block borders and the last read
  // asks for the first number past the end.
  const int count = static_cast<int>(data::BoothScan::kBlockBooths) * 3 + 4;
  WriteBooths(count);
  data::BoothScan scan(booths_);
  data::BoothRecord booth;
  for (int b = 0; b < count; ++b) {
    ASSERT_TRUE(scan.Read(static_cast<uint32_t>(b), booth)) << b;
    EXPECT_EQ(booth.Topic.Text(), "Booth " + std::to_string(b));
  }
  EXPECT_FALSE(scan.Read(static_cast<uint32_t>(count), booth));
  // Going back reads the block again.
  ASSERT_TRUE(scan.Read(1, booth));
  EXPECT_EQ(booth.Topic.Text(), "Booth 1");
}

TEST_F(BoothScanTest, AfterForgetAnotherNodesWritesAndDeletionsAreSeen) {
  WriteBooths(10);
  data::BoothScan scan(booths_);
  data::BoothRecord booth;
  // Loads a block before the other handle writes, so the reads below depend on Forget to see the
  // changes.
  ASSERT_TRUE(scan.Read(0, booth));

  host::DosFile other;
  data::OpenOrCreate(other, data::kBoothFileName, data::BoothRecord::kSize);
  data::WriteBooth(other, 1, MakeBooth("Changed"));
  // Highest first: removing 8 first would move booth 9 down to 8. Ten booths become eight, 0 to 7.
  data::DeleteBooth(other, 9);
  data::DeleteBooth(other, 8);

  scan.Forget();
  ASSERT_TRUE(scan.Read(1, booth));
  EXPECT_EQ(booth.Topic.Text(), "Changed");
  ASSERT_TRUE(scan.Read(7, booth));
  EXPECT_EQ(booth.Topic.Text(), "Booth 7");
  scan.Forget();
  EXPECT_FALSE(scan.Read(8, booth));  // removed meanwhile: the scan ends, no error
}

}  // namespace
