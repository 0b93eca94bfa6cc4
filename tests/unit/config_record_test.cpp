/*
 * Checks the 256-byte configuration record from its fields to the file on disk. A record is
 * encoded at fixed offsets, then scrambled by adding to each byte its right-hand neighbour;
 * loading goes the other way. The setup falls back on defaults, while the door reports a missing
 * file and ends on a short one. Saving goes through a second file, PLARK.CF$, so the old
 * configuration stays whole until the new one is ready, and a packing dialog comes in between when
 * PackPending is set. The file tests share the ConfigFile fixture and its temporary directory.
 */
#include "data/config_record.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/exit.h"
#include "tests/harness/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::array<uint8_t, data::ConfigRecord::kSize>;

Bytes Encoded(const data::ConfigRecord& c) {
  Bytes b{};
  c.Encode(b);
  return b;
}

Bytes Scrambled(Bytes b) {
  data::ScrambleRecord(b.data(), b.size());
  return b;
}

TEST(ConfigRecord, FieldsLieAtTheirOffsets) {
  Bytes b{};
  // 7 is odd, so i * 7 + 1 gives 256 different bytes, and a field read from a wrong offset shows.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
  // Two-byte fields are stored low byte first and read as unsigned, as the 65534 below needs.
  b[63] = 0x18;  // MaxBooths 10008 = 0x2718
  b[64] = 0x27;
  b[68] = 0xFE;  // MinSecToAdd 65534
  b[69] = 0xFF;
  data::ConfigRecord c = data::ConfigRecord::Decode(b);
  EXPECT_EQ(c.ShadeColor, b[0]);
  EXPECT_EQ(c.FrameColor1, b[1]);
  EXPECT_EQ(c.FrameColor3, b[3]);
  EXPECT_EQ(c.FrameColor5, b[5]);
  EXPECT_EQ(c.NormalColor, b[6]);
  EXPECT_EQ(c.HighlightColor, b[7]);
  EXPECT_EQ(c.BorderColor, b[8]);
  EXPECT_EQ(c.HotkeyColor, b[9]);
  EXPECT_EQ(c.UpperColor, b[10]);
  EXPECT_EQ(c.LowerColor, b[11]);
  EXPECT_EQ(c.DigitColor, b[12]);
  EXPECT_EQ(c.SymbolColor, b[13]);
  EXPECT_EQ(c.InputColor, b[14]);
  EXPECT_EQ(c.InputBackColor, b[15]);
  EXPECT_EQ(c.BarUpperColor, b[16]);
  EXPECT_EQ(c.BarLowerColor, b[17]);
  EXPECT_EQ(c.BarBackColor, b[18]);
  EXPECT_EQ(c.ProfanityFilter, b[19]);
  EXPECT_EQ(c.Reserved20[0], b[20]);
  EXPECT_EQ(c.Reserved20[42], b[62]);
  EXPECT_EQ(c.MaxBooths, 10008);
  EXPECT_EQ(c.MaxAnswers, b[65]);
  EXPECT_EQ(c.PackPending, b[66]);
  EXPECT_EQ(c.InactivityDays, b[67]);
  EXPECT_EQ(c.MinSecToAdd, 65534);
  EXPECT_EQ(c.Reserved70[0], b[70]);
  EXPECT_EQ(c.Reserved70[185], b[255]);
  EXPECT_EQ(Encoded(c), b);  // byte for byte back
}

TEST(ConfigRecord, DefaultsAreTheTablesAndZeroElsewhere) {
  Bytes want{};
  const uint8_t colors[] = {9, 15, 11, 3, 9, 1, 15, 9, 1, 11, 15, 7, 11, 9, 15, 1, 11, 15, 1, 0};
  std::copy(std::begin(colors), std::end(colors), want.begin());
  // MaxBooths, MaxAnswers and InactivityDays; the high byte of MaxBooths, at 64, stays 0.
  want[63] = 20;
  want[65] = 12;
  want[67] = 60;
  EXPECT_EQ(Encoded(data::ConfigRecord{}), want);
}

// Any byte may turn up in a colour field of a file, so the index must be brought into range;
// values already in range stay as they are, as 12 and 7 show.
TEST(ConfigRecord, ColourIndexesStayInsideTheTables) {
  for (int v = 0; v < 256; ++v) {
    EXPECT_LT(data::ForegroundIndex(static_cast<uint8_t>(v)), 16);
    EXPECT_LT(data::BackgroundIndex(static_cast<uint8_t>(v)), 8);
  }
  EXPECT_EQ(data::ForegroundIndex(12), 12);
  EXPECT_EQ(data::BackgroundIndex(7), 7);
}

// The sum is taken modulo 256 for any int: 3 - 5 = -2 gives 254, and INT32_MIN is a multiple of
// 256 and changes nothing.
TEST(Scramble, AddWrappedStaysInAByte) {
  struct Case {
    uint8_t a;
    int b;
    uint8_t want;
  } cases[] = {{250, 10, 4}, {3, -5, 254},  {0, 512, 0},       {1, -257, 0}, {255, 1, 0},
               {0, -1, 255}, {100, 0, 100}, {7, INT32_MIN, 7}, {7, -512, 7}, {128, 128, 0}};
  for (const Case& c : cases) EXPECT_EQ(data::AddWrapped(c.a, c.b), c.want) << +c.a << " " << c.b;
}

TEST(Scramble, AZeroRecordEncodesTo255ZerosAndTheTail) {
  Bytes want{};
  // The last byte has no right-hand neighbour and gets the fixed tail added instead.
  want[255] = data::kScrambleTail;
  EXPECT_EQ(Scrambled(Bytes{}), want);
}

TEST(Scramble, EachEncodedByteIsThePlainByteAndItsNeighbour) {
  Bytes plain{};
  plain[0] = 200;
  plain[1] = 100;
  plain[255] = 250;
  Bytes e = Scrambled(plain);
  EXPECT_EQ(e[0], 44);  // 300 mod 256
  EXPECT_EQ(e[1], 100);
  EXPECT_EQ(e[254], 250);
  EXPECT_EQ(e[255], static_cast<uint8_t>(250 + data::kScrambleTail));
}

// Decoding depends on the last byte first: taking off the tail gives plain byte 255, and each
// plain byte then lets its left neighbour be worked out.
TEST(Scramble, DecodingUndoesEncodingForAnyBytes) {
  std::mt19937 random(20260301);
  for (int round = 0; round < 500; ++round) {
    Bytes plain;
    for (uint8_t& b : plain) b = static_cast<uint8_t>(random());
    Bytes b = Scrambled(plain);
    data::UnscrambleRecord(b.data(), b.size());
    ASSERT_EQ(b, plain) << "round " << round;

    // A change of plain byte k shows in encoded bytes k-1 and k only.
    size_t k = random() % plain.size();
    Bytes changed = plain;
    changed[k] ^= 0x5A;
    Bytes before = Scrambled(plain), after = Scrambled(changed);
    for (size_t i = 0; i < plain.size(); ++i) {
      bool touched = i == k || i + 1 == k;
      EXPECT_EQ(before[i] != after[i], touched) << "k " << k << " i " << i;
    }
  }
  uint8_t one[1] = {7};
  data::ScrambleRecord(one, 1);
  EXPECT_EQ(one[0], static_cast<uint8_t>(7 + data::kScrambleTail));
  data::UnscrambleRecord(one, 1);
  EXPECT_EQ(one[0], 7);
}

// Runs each file test in a fresh directory, with the program's end turned into an exception and
// its console lines collected in console_, so a run-time error can be examined without the test
// program stopping.
class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_THROW(dir_ = harness::MakeTempDir("pollark-cfg"));
    old_ = fs::current_path();
    // The configuration is opened by a relative name, so the working directory decides which file
    // is used.
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    host::SetEndHook([](int code) { throw host::ProgramEnded{code}; });
    host::SetConsoleLineWriter([this](std::string_view line) { console_.emplace_back(line); });
  }
  void TearDown() override {
    // The console writer holds this fixture's address, so it must be unset before the fixture
    // goes.
    host::SetEndHook(nullptr);
    host::SetConsoleLineWriter(nullptr);
    EXPECT_EQ(::chdir(old_.c_str()), 0);
    fs::remove_all(dir_);
  }
  static void Write(const std::string& name, const uint8_t* bytes, size_t n) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(n));
  }
  static std::vector<uint8_t> Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // A record with every reserved byte and field set apart from the defaults.
  static data::ConfigRecord Sample() {
    data::ConfigRecord c;
    c.NormalColor = 14;
    c.BarBackColor = 4;
    c.ProfanityFilter = 1;
    c.MaxBooths = 10008;
    c.MinSecToAdd = 50000;
    for (size_t i = 0; i < c.Reserved20.size(); ++i) c.Reserved20[i] = static_cast<uint8_t>(i + 1);
    for (size_t i = 0; i < c.Reserved70.size(); ++i)
      c.Reserved70[i] = static_cast<uint8_t>(255 - i);
    return c;
  }
  static void WriteConfig(const data::ConfigRecord& c, const std::string& name = "PLARK.CFG") {
    Bytes b = Scrambled(Encoded(c));
    Write(name, b.data(), b.size());
  }
  std::string dir_, old_;
  std::vector<std::string> console_;
};

TEST_F(ConfigFile, TheSetupStartsFromTheDefaultsWithoutAFile) {
  EXPECT_EQ(data::LoadSetupConfig(), data::ConfigRecord{});
  fs::create_directory("PLARK.CFG");  // not openable as a file: defaults too
  EXPECT_EQ(data::LoadSetupConfig(), data::ConfigRecord{});
}

TEST_F(ConfigFile, AWholeFileReplacesTheDefaultsAndExtraBytesAreIgnored) {
  data::ConfigRecord sample = Sample();
  Bytes b = Scrambled(Encoded(sample));
  std::vector<uint8_t> longer(b.begin(), b.end());
  longer.insert(longer.end(), {1, 2, 3});
  // Stored in lower case, yet both loaders find it.
  Write("plark.cfg", longer.data(), longer.size());
  EXPECT_EQ(data::LoadSetupConfig(), sample);
  data::ConfigRecord loaded;
  EXPECT_EQ(data::LoadDoorConfig(loaded), data::DoorConfigLoad::Loaded);
  EXPECT_EQ(loaded, sample);
}

// A short file in the setup: bytes from the cut on come out as their
// defaults; before it, as stored when the first missing byte's stored value
// equals its default, else shifted alternately by the difference.
TEST_F(ConfigFile, AShortFileDecodesShiftedAgainstTheDefaultsInTheSetup) {
  const data::ConfigRecord defaults;
  const Bytes plainDefaults = Encoded(defaults);
  struct Case {
    size_t cut;
    uint8_t storedAtCut;  // plain value of the first byte that is missing
  } cases[] = {{10, 15}, {10, 12}, {7, 200}, {1, 9}, {255, 0}, {0, 0}};
  // Cut 0 is an empty file and gives the defaults alone; 10 with 15 and 255 with 0 match the
  // default at the cut, so nothing shifts.
  for (const Case& c : cases) {
    Bytes plain = Encoded(Sample());
    for (size_t i = 0; i < c.cut; ++i) plain[i] = static_cast<uint8_t>(40 + i);
    plain[c.cut] = c.storedAtCut;
    Bytes stored = Scrambled(plain);
    Write("PLARK.CFG", stored.data(), c.cut);

    Bytes got = Encoded(data::LoadSetupConfig());
    // Decoding works leftwards from the cut, so the error of the first missing byte changes sign
    // at each step. For cut 10 with 12 stored, the default is 15 and delta is -3: byte 9 comes out
    // as 49 - 3 = 46 and byte 8 as 48 + 3 = 51.
    int delta = c.storedAtCut - plainDefaults[c.cut];
    for (size_t i = 0; i < got.size(); ++i) {
      int want =
          i >= c.cut ? plainDefaults[i] : plain[i] + ((c.cut - 1 - i) % 2 == 0 ? delta : -delta);
      EXPECT_EQ(got[i], static_cast<uint8_t>(want)) << "cut " << c.cut << " byte " << i;
    }
  }
}

TEST_F(ConfigFile, TheDoorWithoutAFileRunsItsDialogAndAShortFileIsError100) {
  data::ConfigRecord loaded = Sample();
  EXPECT_EQ(data::LoadDoorConfig(loaded), data::DoorConfigLoad::NotFound);
  EXPECT_EQ(loaded, Sample());  // untouched

  Bytes b = Scrambled(Encoded(Sample()));
  // 255 bytes, one short: the setup would fill it up from the defaults, but the door ends with
  // code 100.
  Write("PLARK.CFG", b.data(), 255);
  int code = -1;
  try {
    data::LoadDoorConfig(loaded);
  } catch (const host::ProgramEnded& ended) {
    code = ended.code;
  }
  EXPECT_EQ(code, 100);
  EXPECT_EQ(console_, (std::vector<std::string>{
                          "Runtime error 100: PLARK.CFG",
                          dir_ + "/PLARK.CFG: Disk read error (read past the end of the file)"}));
}

TEST_F(ConfigFile, SavingInAFreshDirectoryWritesTheDefaults) {
  data::ConfigRecord config = data::LoadSetupConfig();
  bool asked = false;
  EXPECT_EQ(data::SaveSetupConfig(config, [&](data::ConfigRecord&) { asked = true; }),
            data::ConfigSaveResult::Saved);
  EXPECT_FALSE(asked);
  std::vector<uint8_t> file = Read("PLARK.CFG");
  ASSERT_EQ(file.size(), 256u);
  Bytes want = Scrambled(Encoded(data::ConfigRecord{}));
  EXPECT_TRUE(std::equal(file.begin(), file.end(), want.begin()));
  EXPECT_EQ(config, data::ConfigRecord{});  // the record in memory stays plain
  // One entry: the second file was renamed and not left beside the first.
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1);
}

TEST_F(ConfigFile, ReservedBytesSurviveALoadAndSave) {
  WriteConfig(Sample(), "plark.cfg");
  data::ConfigRecord config = data::LoadSetupConfig();
  config.InactivityDays = 30;
  ASSERT_EQ(data::SaveSetupConfig(config, nullptr), data::ConfigSaveResult::Saved);
  data::ConfigRecord want = Sample();
  want.InactivityDays = 30;
  EXPECT_EQ(data::LoadSetupConfig(), want);
  // Where the file system ignores case both names exist but are one file, hence the equivalence
  // check.
  EXPECT_FALSE(fs::exists("PLARK.CFG") && fs::exists("plark.cfg") &&
               !fs::equivalent("PLARK.CFG", "plark.cfg"));  // the old name was reused
}

TEST_F(ConfigFile, PackPendingRunsThePackingDialogAndItsAnswerIsWritten) {
  for (bool agree : {false, true}) {
    data::ConfigRecord config;
    config.PackPending = 1;
    int asked = 0;
    // Gets the record by reference before the file is final, so what it leaves in PackPending is
    // what a later load finds.
    auto dialog = [&](data::ConfigRecord& c) {
      ++asked;
      if (agree) c.PackPending = 0;
    };
    ASSERT_EQ(data::SaveSetupConfig(config, dialog), data::ConfigSaveResult::Saved);
    EXPECT_EQ(asked, 1);
    data::ConfigRecord loaded;
    ASSERT_EQ(data::LoadDoorConfig(loaded), data::DoorConfigLoad::Loaded);
    EXPECT_EQ(loaded.PackPending, agree ? 0 : 1);
  }
}

TEST_F(ConfigFile, ASetupThatDiesInThePackingDialogLeavesTheOldFile) {
  WriteConfig(Sample());
  const std::vector<uint8_t> before = Read("PLARK.CFG");
  data::ConfigRecord config;
  config.PackPending = 1;
  int code = -1;
  try {
    // RunTimeError throws through the hook set in SetUp, so the save is left in the middle and its
    // cleanup has to happen as the stack unwinds.
    data::SaveSetupConfig(config,
                          [](data::ConfigRecord&) { host::RunTimeError(101, "PLARK.A$W"); });
  } catch (const host::ProgramEnded& ended) {
    code = ended.code;
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(Read("PLARK.CFG"), before);
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1)
      << "the half-made file is gone";
}

TEST_F(ConfigFile, AFileThatCannotBeWrittenIsReportedAndNothingIsAsked) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anything";
  data::ConfigRecord config;
  config.PackPending = 1;
  bool asked = false;
  auto dialog = [&](data::ConfigRecord&) { asked = true; };

  WriteConfig(Sample());
  ::chmod("PLARK.CFG", 0444);
  const std::vector<uint8_t> before = Read("PLARK.CFG");
  // The directory is writable, so a rename alone could replace the read-only file; the save has to
  // refuse because of the file's own permissions.
  EXPECT_EQ(data::SaveSetupConfig(config, dialog), data::ConfigSaveResult::CreateFailed);
  EXPECT_EQ(Read("PLARK.CFG"), before);

  fs::create_directory("ro");
  ::chmod("ro", 0555);
  EXPECT_EQ(data::SaveSetupConfig(config, dialog, "ro/PLARK.CFG"),
            data::ConfigSaveResult::CreateFailed);
  ::chmod("ro", 0755);
  // Holds for both saves above: the failure is found before the dialog is called.
  EXPECT_FALSE(asked);
  EXPECT_FALSE(fs::exists("ro/PLARK.CFG"));
}

}  // namespace

namespace {

// A PLARK.CF$ whose setup was killed is removed at the next start; one that a
// setup still holds (in its packing dialog) stays.
TEST_F(ConfigFile, ALeftoverOfAKilledSaveIsRemovedAndOneInUseStays) {
  WriteConfig(Sample());
  const std::vector<uint8_t> cfg = Read("PLARK.CFG");
  // ready tells the parent that the child is inside the dialog; done tells the child to go.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t pid = ::fork();
  // The child must not return into the test runner. Its paths here end in _exit, which runs no
  // destructors, so PLARK.CF$ and the fixture's directory stay.
  if (pid == 0) {
    data::ConfigRecord c = Sample();
    c.PackPending = 1;
    data::SaveSetupConfig(c, [&](data::ConfigRecord&) {
      char byte = 1;
      // Codes 1 to 3 tell where the child went wrong; the parent accepts only 0.
      if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
      if (::read(done[0], &byte, 1) != 1) ::_exit(3);
      ::_exit(0);  // as a kill in the dialog: no rename, no cleanup
    });
    ::_exit(1);
  }
  char byte = 0;
  // Waits until the dialog is open; before that PLARK.CF$ may not exist yet.
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EXPECT_FALSE(data::RemoveInterruptedSave());
  EXPECT_TRUE(fs::exists("PLARK.CF$"));
  ASSERT_EQ(::write(done[1], &byte, 1), 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::exists("PLARK.CF$"));
  // The child has been waited for, so its hold on PLARK.CF$ has ended and the same call now
  // removes the file.
  EXPECT_TRUE(data::RemoveInterruptedSave());
  EXPECT_FALSE(fs::exists("PLARK.CF$"));
  EXPECT_EQ(Read("PLARK.CFG"), cfg);
  for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

}  // namespace
