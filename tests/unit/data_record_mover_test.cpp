/*
 * Checks data::CutRecords on real files in the scratch directory that datatest::DataDir makes
 * current. Records fills record k with byte k + 1, so a byte read back names the record it came
 * from. Each table row writes its file, opens it with its record size, cuts, closes it and
 * compares the raw bytes with what should be left.
 */
#include "data/data_record_mover.h"

#include <gtest/gtest.h>

#include "tests/unit/data_test_dir.h"

namespace {

using datatest::Bytes;
using datatest::ReadFileBytes;
using datatest::WriteFileBytes;

// `count` records of `size` bytes, record k filled with byte k + 1, plus
// `tail` stray bytes after them.
Bytes Records(size_t count, size_t size, size_t tail = 0) {
  Bytes bytes;
  for (size_t k = 0; k < count; ++k) bytes.insert(bytes.end(), size, static_cast<uint8_t>(k + 1));
  bytes.insert(bytes.end(), tail, 0xEE);
  return bytes;
}

class CutRecordsTest : public datatest::DataDir {};

TEST_F(CutRecordsTest, RemovingRecordThreeOfTenMovesTheLaterOnesDown) {
  WriteFileBytes("PLARK.USR", Records(10, 512));
  host::DosFile file;
  file.Open("PLARK.USR", host::DosFile::Mode::Reset, 512);
  // Record 3 counts from 0. The six records behind it take 3072 bytes, more than the 2560-byte
  // buffer holds at once.
  EXPECT_EQ(data::CutRecords(file, 3, 1, 2560), 0);
  file.Close();

  Bytes after = ReadFileBytes("PLARK.USR");
  ASSERT_EQ(after.size(), 9u * 512);
  for (size_t k = 0; k < 9; ++k) {
    uint8_t want = static_cast<uint8_t>(k < 3 ? k + 1 : k + 2);  // former 4..9 now at 3..8
    EXPECT_EQ(after[k * 512], want) << "record " << k;
    // The last byte is checked as well as the first, so a record moved only in part shows up.
    EXPECT_EQ(after[k * 512 + 511], want) << "record " << k;
  }
}

TEST_F(CutRecordsTest, CountsAndBuffersAtTheEdges) {
  struct Case {
    const char* what;
    size_t records, recordSize, tail;
    uint64_t first, count;
    size_t buffer;
    int want;
    std::vector<uint8_t> left;  // first byte of each record left
    size_t tailLeft;
  };
  const Case cases[] = {
      {"last record", 4, 512, 0, 3, 1, 2560, 0, {1, 2, 3}, 0},
      {"count past the end is cut to the end", 5, 512, 0, 2, 9, 2560, 0, {1, 2}, 0},
      {"first past the end changes nothing", 3, 512, 0, 7, 1, 2560, 0, {1, 2, 3}, 0},
      {"buffer smaller than a record changes nothing", 4, 2560, 0, 0, 1, 2559, 1, {1, 2, 3, 4}, 0},
      {"booth records one per step", 4, 2560, 0, 1, 2, 2560, 0, {1, 4}, 0},
      {"buffer not a multiple of the record", 8, 512, 0, 0, 3, 1500, 0, {4, 5, 6, 7, 8}, 0},
      {"a stray part record goes with the cut", 4, 512, 100, 1, 1, 2560, 0, {1, 3, 4}, 0},
      {"nothing removed keeps a stray part record", 2, 512, 100, 0, 0, 2560, 0, {1, 2}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("DATA.BIN", Records(c.records, c.recordSize, c.tail));
    host::DosFile file;
    file.Open("DATA.BIN", host::DosFile::Mode::Reset, c.recordSize);
    EXPECT_EQ(data::CutRecords(file, c.first, c.count, c.buffer), c.want);
    file.Close();
    Bytes after = ReadFileBytes("DATA.BIN");
    // A tail counts only where it survives: cutting one of four 512-byte records with 100 stray
    // bytes leaves 3 * 512 = 1536 bytes, while cutting nothing from two leaves 1124.
    ASSERT_EQ(after.size(), c.left.size() * c.recordSize + c.tailLeft);
    for (size_t k = 0; k < c.left.size(); ++k) {
      EXPECT_EQ(after[k * c.recordSize], c.left[k]) << "record " << k;
      EXPECT_EQ(after[(k + 1) * c.recordSize - 1], c.left[k]) << "record " << k;
    }
  }
}

TEST_F(CutRecordsTest, AFileOpenedReadOnlyIsARunTimeError) {
  WriteFileBytes("DATA.BIN", Records(3, 512));
  host::DosFile file;
  file.Open("DATA.BIN", host::DosFile::Mode::ReadOnly, 512);
  // DataDir's end hook throws, so EndCode can return the run-time error: 5, DOS's access denied.
  EXPECT_EQ(datatest::EndCode([&] { data::CutRecords(file, 0, 1, 2560); }), 5);
}

}  // namespace
