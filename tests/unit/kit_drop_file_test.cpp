// The command line and the two drop files, as InitDorvik reads them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "doorkit/command_line.h"
#include "doorkit/drop_file.h"
#include "doorkit/kit.h"
#include "host/dos_file.h"
#include "kit_fakes.h"

namespace {

using doorkit::CallInfo;
using doorkit::CommandLine;
using doorkit::DropFileError;
using doorkit::DropFileReader;
using doorkit::ParseCommandLine;

// Follows a call from the command line to a started kit. ParseCommandLine and DropFileName choose
// a file, the reader for its format fills a CallInfo, and SettleNames then finishes the names, so
// it has to run after the read. The format tests take a good set of lines from memory and change a
// field or two. KitInit runs InitDorvik as a whole on a fake console, line and clock, with real
// files in a scratch directory that it makes the current one.
TEST(KitCommandLine, ChoosesTheDropFile) {
  struct Case {
    std::vector<std::string> args;
    const char* want;
  };
  // A plain "-1" puts the node back to 1. "-N" without a digit gives node -1, which goes into the
  // name as it is: DORINFO-1.DEF. "-!" and "-3" outrank "-N" in whatever order they come.
  const Case cases[] = {
      {{"-P"}, "\\DORINFO1.DEF"},  // "-P" alone: the root
      {{"-N2"}, "DORINFO2.DEF"},
      {{"-N2", "-1"}, "DORINFO1.DEF"},
      {{"-N12"}, "DORINFO1.DEF"},  // one digit only
      {{"-Nx"}, "DORINFO-1.DEF"},
      {{"-N"}, "DORINFO-1.DEF"},
      {{"/n3"}, "DORINFO3.DEF"},         // the first character is not looked at
      {{"-N2", "-N4"}, "DORINFO4.DEF"},  // later wins
      {{"-!", "-N3"}, "DOOR.SYS"},
      {{"-3", "-N3"}, "DOOR32.SYS"},
      {{"-!", "-3"}, "DOOR32.SYS"},  // the later of the two counts
      {{"-3", "-!"}, "DOOR.SYS"},
      {{"/p\\BBS\\NODE1"}, "\\BBS\\NODE1\\DORINFO1.DEF"},
      {{"-PC:\\BBS\\NODE1\\"}, "C:\\BBS\\NODE1\\DORINFO1.DEF"},
      {{"-P/srv/bbs/node1/", "-!"}, "/srv/bbs/node1/DOOR.SYS"},  // "/" ends a directory too
      {{"x", "-"}, "DORINFO1.DEF"},                              // unknown parameters are ignored
  };
  for (const Case& c : cases) {
    CommandLine cl = ParseCommandLine(c.args);
    EXPECT_EQ(doorkit::DropFileName(cl), c.want) << c.args[0];
    // Unknown parameters count too: "x" and "-" set the flag though they change nothing. Only an
    // empty list leaves it false.
    EXPECT_TRUE(cl.HasParameters);
  }
  EXPECT_FALSE(ParseCommandLine({}).HasParameters);
}

TEST(KitCommandLine, DropPathKeepsItsFullLength) {
  std::string arg = "-P" + std::string(60, 'a');
  CommandLine cl = ParseCommandLine({arg});
  // A path without a separator at its end gets a backslash; one that ends in "/", as below, is
  // joined to the file name unchanged.
  EXPECT_EQ(cl.DropPath, std::string(60, 'a') + "\\");
  std::string deep = "/srv/bbs/enigma-bbs/drop/node12/a-very-long-directory-name/";
  EXPECT_EQ(doorkit::DropFileName(ParseCommandLine({"-P" + deep, "-!"})), deep + "DOOR.SYS");
}

TEST(KitCommandLine, SliceIntervalAndForcedTasker) {
  struct Case {
    const char* arg;
    double slice;
  };
  // The value is in hundredths: 50 gives 0.5. No digits give -1 and so -0.01, "$64" is hexadecimal
  // for 100 and gives 1.0, and "-q" shows the default of 1.0.
  const Case cases[] = {{"-S50", 0.5}, {"-S0", 0.0},   {"-Sx", -0.01},
                        {"-S", -0.01}, {"-S$64", 1.0}, {"-q", 1.0}};
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(ParseCommandLine({c.arg}).SliceInterval, c.slice) << c.arg;
  // The letter is stored in upper case; without a letter the field is 0, meaning nothing is
  // forced.
  EXPECT_EQ(ParseCommandLine({"-@w"}).ForcedTasker, 'W');
  EXPECT_EQ(ParseCommandLine({"-@"}).ForcedTasker, 0);
}

// Builds the twelve lines of a DORINFO file. Tests that replace a line by index depend on this
// order: 3 is the port, 4 the speed, 6 and 7 the names, 9 the graphics, 10 the security level and
// 11 the minutes.
std::vector<std::string> Dorinfo(const std::string& port, const std::string& speed,
                                 const std::string& graphics, const std::string& security,
                                 const std::string& minutes) {
  return {"the cool bbs", "SYSOP", "person",          port,     speed,    "0",
          "JOHN",         "SMITH", "springfield, il", graphics, security, minutes};
}

// The error is handed back only when the caller passes a pointer. Names are settled even after a
// failed read, so info can be looked at in either case.
CallInfo ReadDorinfoLines(std::vector<std::string> lines, DropFileError* error = nullptr) {
  CallInfo info;
  DropFileReader reader = DropFileReader::FromLines(std::move(lines));
  DropFileError e = doorkit::ReadDorinfo(reader, info);
  if (error) *error = e;
  doorkit::SettleNames(info, doorkit::DropFileKind::Dorinfo);
  return info;
}

TEST(KitDorinfo, ReadsEveryLine) {
  CallInfo info = ReadDorinfoLines(Dorinfo("COM2", "38400 BAUD,N,8,1", "1", "100", "45"));
  // Names come back in mixed case, but "bbs" turns into capitals wherever the word stands here.
  EXPECT_EQ(info.BbsName, "The Cool BBS");
  EXPECT_EQ(info.SysopName, "Sysop Person");
  EXPECT_EQ(info.UserName, "John Smith");
  EXPECT_EQ(info.UserLocation, "Springfield, Il");
  EXPECT_EQ(info.ComPort, 2);
  EXPECT_EQ(info.Bps, 38400);
  EXPECT_TRUE(info.AnsiEnabled);
  EXPECT_EQ(info.SecurityLevel, 100);
  // The file gives minutes and the kit keeps seconds: 45 becomes 2700.
  EXPECT_DOUBLE_EQ(info.TimeAllowed, 45 * 60);
}

TEST(KitDorinfo, LineEdgeCases) {
  struct Case {
    const char* port;
    const char* speed;
    const char* graphics;
    int comPort;
    uint16_t bps;
    bool ansi;
  };
  // 115200 is 65536 + 49664, so 49664 is what a 16-bit rate keeps. A speed without digits reads as
  // -1, which is 65535 unsigned. The port is the digit after "COM"; if it is missing or no digit,
  // the port is -1, which is not the same as the local 0.
  const Case cases[] = {
      {"COM0", "2400 BAUD", "3", 0, 2400, true},      // local call
      {"COM1", "115200 BAUD", "2", 1, 49664, false},  // low 16 bits
      {"COM", "BAUD", "0", -1, 65535, false},         // short port line, no digits
      {"COMx", "9600", "", -1, 9600, false},
  };
  for (const Case& c : cases) {
    CallInfo info = ReadDorinfoLines(Dorinfo(c.port, c.speed, c.graphics, "10", "60"));
    EXPECT_EQ(info.ComPort, c.comPort) << c.port;
    EXPECT_EQ(info.Bps, c.bps) << c.speed;
    EXPECT_EQ(info.AnsiEnabled, c.ansi) << c.graphics;
  }
}

TEST(KitDorinfo, NumbersAreTokensAcrossBlankLines) {
  // The security level's token is looked for past line ends, as the BBS's
  // Pascal reader did; the minutes then come from the line after it.
  std::vector<std::string> lines = Dorinfo("COM1", "2400", "1", "", "  250 trailing words");
  // The empty security line is skipped and 250 is taken from the next one, whose other words are
  // dropped. The minutes therefore need this extra line: 30.5 becomes 1830 seconds.
  lines.push_back("\t30.5");
  CallInfo info = ReadDorinfoLines(lines);
  EXPECT_EQ(info.SecurityLevel, 250);
  EXPECT_DOUBLE_EQ(info.TimeAllowed, 30.5 * 60);
}

TEST(KitDorinfo, AShortFileReadsAsEmptyAndZero) {
  CallInfo info = ReadDorinfoLines({"BBS", "A", "B", "COM1"});
  EXPECT_EQ(info.Bps, 65535);  // an empty speed line holds no digits
  // The space that joins first and last name remains when both are empty.
  EXPECT_EQ(info.UserName, " ");
  EXPECT_EQ(info.SecurityLevel, 0);
  EXPECT_DOUBLE_EQ(info.TimeAllowed, 0);
}

TEST(KitDorinfo, ANumberLineThatIsNoNumberIsAnError) {
  DropFileError error = DropFileError::None;
  // Text where a number belongs is an error, whereas a line that is not there at all reads as 0.
  ReadDorinfoLines(Dorinfo("COM1", "2400", "1", "high", "60"), &error);
  EXPECT_EQ(error, DropFileError::BadNumber);
  ReadDorinfoLines(Dorinfo("COM1", "2400", "1", "10", "lots"), &error);
  EXPECT_EQ(error, DropFileError::BadNumber);
}

TEST(KitDorinfo, TextFieldsKeepFiftyCharacters) {
  std::vector<std::string> lines = Dorinfo("COM1", "2400", "1", "10", "60");
  // Index 6 is the first name. It is cut to 50 characters and then fills the whole UserName, so
  // the space and "SMITH" fall off the end.
  lines[6] = std::string(70, 'x');
  CallInfo info = ReadDorinfoLines(lines);
  EXPECT_EQ(info.UserFirstName.size(), 50u);
  EXPECT_EQ(info.UserName.size(), 50u);  // first + " " + last, cut to 50
}

// Builds the first twenty lines of a DOOR.SYS. Index 0 is the port, 4 the rate, 9 the name, 10 the
// location, 14 the security level, 17 the seconds and 19 the graphics. The "x" lines show which
// ones are not parsed as numbers; index 1 is among them only while index 4 holds a rate and not a
// flag.
std::vector<std::string> DoorSys(const std::string& graphics, const std::string& seconds) {
  return {"COM2:",     "x", "x", "x", "19200", "x", "x", "x",     "x", "MARY o'BRIEN",
          "ROOM 101a", "x", "x", "x", "55",    "x", "x", seconds, "x", graphics};
}

CallInfo ReadDoorSysLines(std::vector<std::string> lines) {
  CallInfo info;
  DropFileReader reader = DropFileReader::FromLines(std::move(lines));
  // Every test that uses this helper also demands a clean read, so tests for bad numbers call
  // ReadDoorSys themselves.
  EXPECT_EQ(doorkit::ReadDoorSys(reader, info), DropFileError::None);
  doorkit::SettleNames(info, doorkit::DropFileKind::DoorSys);
  return info;
}

TEST(KitDoorSys, ReadsItsLines) {
  CallInfo info = ReadDoorSysLines(DoorSys("GR", "1234.5"));
  EXPECT_EQ(info.ComPort, 2);
  EXPECT_EQ(info.Bps, 19200);
  EXPECT_EQ(info.UserName, "Mary O'brien");
  EXPECT_EQ(info.UserLocation, "Room 101A");
  EXPECT_EQ(info.SecurityLevel, 55);
  EXPECT_DOUBLE_EQ(info.TimeAllowed, 1234.5);  // seconds, no conversion
  EXPECT_TRUE(info.AnsiEnabled);
  // This format brings no sysop, BBS or separate first name, so the fields stay empty.
  EXPECT_EQ(info.SysopName, "");
  EXPECT_EQ(info.BbsName, "");
  EXPECT_EQ(info.UserFirstName, "");
}

TEST(KitDoorSys, GraphicsMustBeExactlyGR) {
  EXPECT_FALSE(ReadDoorSysLines(DoorSys("NG", "60")).AnsiEnabled);
  // The trailing space is not trimmed, so "GR " does not count as "GR".
  EXPECT_FALSE(ReadDoorSysLines(DoorSys("GR ", "60")).AnsiEnabled);
}

TEST(KitDoorSys, TheLockedRateFlagOfThe31LineFormTakesTheRateFromLine2) {
  struct Case {
    const char* line2;
    const char* line5;
    uint16_t bps;
  };
  const Case cases[] = {
      {"2400", "Y", 2400},      {"9600", "N", 9600}, {"0", "n", 0}, {"", "Y", 0},
      {"115200", "Y", 49664},    // low 16 bits, as every rate
      {"2400", "19200", 19200},  // the 52-line form keeps line 5
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = DoorSys("GR", "60");
    lines[1] = c.line2;
    lines[4] = c.line5;
    CallInfo info = ReadDoorSysLines(lines);
    EXPECT_EQ(info.Bps, c.bps) << c.line2 << " / " << c.line5;
    EXPECT_EQ(info.SecurityLevel, 55) << c.line5;  // the lines after it still line up
  }
  // A flag other than Y/N, or a broken rate behind the flag, is still a bad number.
  for (auto [line2, line5] : {std::pair{"2400", "YES"}, std::pair{"fast", "Y"}}) {
    std::vector<std::string> lines = DoorSys("GR", "60");
    lines[1] = line2;
    lines[4] = line5;
    CallInfo info;
    DropFileReader reader = DropFileReader::FromLines(lines);
    EXPECT_EQ(doorkit::ReadDoorSys(reader, info), DropFileError::BadNumber)
        << line2 << " / " << line5;
  }
}

// Builds the eleven lines of a DOOR32.SYS: connection type, descriptor, rate, BBS name, a number
// no test looks at, real name, handle, security level, minutes, graphics and node.
std::vector<std::string> Door32() {
  return {"2",    "7", "115200", "the cool bbs v1.0", "42", "MARY o'BRIEN", "maryb", "55",
          "30.5", "1", "3"};
}

// Returns the error and fills the caller's info, so that one test can check both. The info should
// be a new one, because fields the file does not set keep what they held.
DropFileError ReadDoor32Lines(std::vector<std::string> lines, CallInfo& info) {
  DropFileReader reader = DropFileReader::FromLines(std::move(lines));
  DropFileError error = doorkit::ReadDoor32(reader, info);
  doorkit::SettleNames(info, doorkit::DropFileKind::Door32);
  return error;
}

TEST(KitDoor32, ReadsItsElevenLines) {
  CallInfo info;
  ASSERT_EQ(ReadDoor32Lines(Door32(), info), DropFileError::None);
  EXPECT_EQ(info.CommType, 2);
  EXPECT_EQ(info.CommHandle, 7);
  EXPECT_EQ(info.ComPort, 1);  // remote: DORVIK_COM1 may still name the line
  EXPECT_EQ(info.Bps, 49664);  // 115200, low 16 bits
  EXPECT_EQ(info.BbsName, "The Cool BBS V1.0");
  EXPECT_EQ(info.UserName, "Mary O'brien");
  EXPECT_EQ(info.SecurityLevel, 55);
  // Minutes, as in DORINFO and unlike DOOR.SYS: 30.5 gives 1830 seconds.
  EXPECT_DOUBLE_EQ(info.TimeAllowed, 30.5 * 60);
  EXPECT_TRUE(info.AnsiEnabled);
  EXPECT_EQ(info.NodeNumber, 3);
  EXPECT_EQ(info.SysopName, "");
}

TEST(KitDoor32, EachLineAsItMayCome) {
  struct Case {
    int line;  // 1-based
    const char* text;
    int16_t comPort;
    int32_t handle;
    bool ansi;
    const char* name;
    int16_t node;
  };
  const Case cases[] = {
      {1, "0", 0, -1, true, "Mary O'brien", 3},   // local: no descriptor kept
      {1, "1", 1, 7, true, "Mary O'brien", 3},    // serial
      {2, "-1", 1, -1, true, "Mary O'brien", 3},  // stdin/stdout
      {2, " 9 ", 1, 9, true, "Mary O'brien", 3},
      {6, "", 1, 7, true, "Maryb", 3},  // no real name: the handle
      {6, "  ", 1, 7, true, "Maryb", 3},
      {10, "0", 1, 7, false, "Mary O'brien", 3},  // ASCII
      {10, "2", 1, 7, true, "Mary O'brien", 3},   // Avatar, RIP, "the most" all have ANSI
      {10, "4", 1, 7, true, "Mary O'brien", 3},
      {11, "0", 1, 7, true, "Mary O'brien", 1},  // no node: the command line's stays
      {11, "", 1, 7, true, "Mary O'brien", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = Door32();
    // The cases count lines from 1, the vector from 0.
    lines[static_cast<size_t>(c.line - 1)] = c.text;
    CallInfo info;
    ASSERT_EQ(ReadDoor32Lines(lines, info), DropFileError::None) << c.line << ": " << c.text;
    EXPECT_EQ(info.ComPort, c.comPort) << c.line << ": " << c.text;
    EXPECT_EQ(info.CommHandle, c.handle) << c.line << ": " << c.text;
    EXPECT_EQ(info.AnsiEnabled, c.ansi) << c.line << ": " << c.text;
    EXPECT_EQ(info.UserName, c.name) << c.line << ": " << c.text;
    EXPECT_EQ(info.NodeNumber, c.node) << c.line << ": " << c.text;
  }
}

TEST(KitDoor32, EachBrokenNumberLineIsABadNumber) {
  struct Case {
    int line;
    const char* text;
  };
  const Case cases[] = {{1, "telnet"}, {1, "3"},    {1, "-1"},    {2, "socket"}, {3, "fast"},
                        {8, "high"},   {9, "lots"}, {10, "ANSI"}, {11, "one"}};
  for (const Case& c : cases) {
    std::vector<std::string> lines = Door32();
    lines[static_cast<size_t>(c.line - 1)] = c.text;
    CallInfo info;
    EXPECT_EQ(ReadDoor32Lines(lines, info), DropFileError::BadNumber) << c.line << ": " << c.text;
  }
  // Cut short: what is missing reads as empty and 0, as in the other files.
  CallInfo info;
  // Four lines end before the security level, and the missing numbers are no error.
  EXPECT_EQ(ReadDoor32Lines({"2", "-1", "0", "BBS"}, info), DropFileError::None);
  EXPECT_DOUBLE_EQ(info.TimeAllowed, 0);
}

// The drop files ENiGMA« wrote, as the sysop expects them read.
TEST(KitDropFileSamples, ReadAsTheBbsMeantThem) {
  struct Case {
    const char* file;
    doorkit::DropFileKind kind;
    const char* name;
    double seconds;
    uint16_t security;
    bool ansi;
    int16_t comPort;
    const char* bbs;
  };
  const Case cases[] = {
      {"enigma-DOOR.SYS", doorkit::DropFileKind::DoorSys, "Alice O'neil-Smith", 15360, 100, true, 1,
       ""},
      // Graphics 2 is not ANSI to DORINFO's rule (1 or 3): the door asks the caller.
      {"enigma-DORINFO1.DEF", doorkit::DropFileKind::Dorinfo, "Bob Bob", 546 * 60, 30, false, 1,
       "H1 Test BBS"},
      {"enigma-door32.sys", doorkit::DropFileKind::Door32, "Alice O'neil-Smith", 546 * 60, 100,
       true, 1, "H1 Test BBS"},
  };
  for (const Case& c : cases) {
    host::TextReader text;
    // The path starts at the source directory, so the test finds its files wherever it is run
    // from.
    std::string path = std::string(POLLARK_SOURCE_DIR) + "/tests/fixtures/drop_files/" + c.file;
    ASSERT_EQ(text.TryOpen(path), 0) << path;
    CallInfo info;
    // ReadDropFile picks the reader by kind, and the file's own text goes through host::TextReader
    // instead of lines made in memory.
    ASSERT_EQ(doorkit::ReadDropFile(c.kind, text, info), DropFileError::None) << c.file;
    doorkit::SettleNames(info, c.kind);
    EXPECT_EQ(info.UserName, c.name) << c.file;
    EXPECT_DOUBLE_EQ(info.TimeAllowed, c.seconds) << c.file;
    EXPECT_EQ(info.SecurityLevel, c.security) << c.file;
    EXPECT_EQ(info.AnsiEnabled, c.ansi) << c.file;
    EXPECT_EQ(info.ComPort, c.comPort) << c.file;
    EXPECT_EQ(info.BbsName, c.bbs) << c.file;
  }
}

TEST(KitProperName, Capitalises) {
  struct Case {
    const char* in;
    const char* want;
  };
  // A letter is raised at the start and after a space, a hyphen, a digit or a byte above 127, but
  // not after an apostrophe. Only the first "bbs" becomes capitals, even inside a word: "bbsbbs"
  // gives "BBSbbs". Bytes above 127 are left alone.
  const Case cases[] = {
      {"JOHN SMITH", "John Smith"}, {"o'BRIEN", "O'brien"},
      {"jean-paul", "Jean-Paul"},   {"the cool bbs", "The Cool BBS"},
      {"ROOM 101a", "Room 101A"},   {"", ""},
      {"bbsbbs", "BBSbbs"},         {"\x82t\xE9", "\x82T\xE9"},
  };
  for (const Case& c : cases) EXPECT_EQ(doorkit::ProperName(c.in), c.want) << c.in;
}

// InitDorvik itself, in a scratch directory with the kit on fakes.
class KitInit : public ::testing::Test {
 protected:
  void SetUp() override {
    // Needed before the first Init, which expects an ending program to come back as an exit code.
    kittest::CatchProgramEnd();
    // The process number and the test's name keep runs at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() /
           ("kit_init_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // Saved before the change, so that TearDown can leave the scratch directory before deleting
    // it.
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The kit goes first, while the clock and the directory it worked with are still there.
    kit_.reset();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  void Write(const std::string& name, const std::vector<std::string>& lines) {
    // Binary mode writes the CR LF as given on any system. Opening also empties a file of the same
    // name, so a test can write it again for its next case.
    std::ofstream out(dir_ / name, std::ios::binary);
    for (const std::string& l : lines) out << l << "\r\n";
  }

  // Runs InitDorvik; returns the exit code, or -1 when it returned.
  int Init(std::vector<std::string> args, bool lineOpens = true) {
    doorkit::KitDevices devices;
    // The kit owns the console, and the fixture keeps a plain pointer to look at it. That pointer
    // is good until the kit is replaced by another Init or reset in TearDown. The kinds pile up
    // over several calls, so front() is the first console opened in the test.
    devices.OpenConsole = [this](host::ConsoleKind kind) {
      kinds_.push_back(kind);
      auto console = std::make_unique<kittest::FakeConsole>(headless_);
      console_ = console.get();
      return console;
    };
    devices.OpenLine = [this, lineOpens](int com, uint32_t, std::string_view dropFileLine,
                                         std::string*) -> std::unique_ptr<host::Line> {
      // Noted before the refusal below, so a 0 afterwards means the line was never asked for, not
      // that it failed to open.
      openedCom_ = com;
      dropFileLine_ = std::string(dropFileLine);
      if (!lineOpens) return nullptr;
      auto line = std::make_unique<kittest::FakeLine>();
      line_ = line.get();
      return line;
    };
    // Waiting moves the manual clock on by t, so pauses in the kit cost the test no real time.
    devices.WaitForInput = [this](host::Line*, host::Console*, double t) { clock_.Advance(t); };
    kit_ = std::make_unique<doorkit::Kit>(clock_, devices);
    return kittest::ExitCodeOf([&] { kit_->InitDorvik(args); });
  }

  std::filesystem::path dir_, old_;
  // Declared before kit_, which uses it: members are destroyed in reverse order, so the clock
  // outlives the kit.
  host::ManualClock clock_{{1995, 5, 14, 10, 0, 0, 0, 0}};
  std::unique_ptr<doorkit::Kit> kit_;
  // Neither this pointer nor line_ owns anything, and both stay null until the kit opens the
  // device.
  kittest::FakeConsole* console_ = nullptr;
  kittest::FakeLine* line_ = nullptr;
  std::vector<host::ConsoleKind> kinds_;
  int openedCom_ = 0;
  std::string dropFileLine_;
  // Read when the console is opened, so a test has to set it before Init.
  bool headless_ = false;
};

TEST_F(KitInit, NoParametersAndNoDorinfo1ShowsTheUsageScreen) {
  EXPECT_EQ(Init({}), 0);
  ASSERT_NE(console_, nullptr);
  EXPECT_EQ(kinds_.front(), host::ConsoleKind::Device);  // not yet known to be local
  EXPECT_EQ(console_->Row(1).substr(0, 39), " Dorvik Error: No parameters specified!");
  // AttrAt takes the column first and then the row; this is column 2 of row 1.
  EXPECT_EQ(console_->screen.AttrAt(2, 1), 9);
  // 0xC4 is the horizontal line of CP437. The rule is 79 cells wide and leaves column 80 blank.
  EXPECT_EQ(console_->Row(2), std::string(79, '\xC4') + " ");
  EXPECT_EQ(console_->screen.AttrAt(1, 2), 1);
  EXPECT_EQ(console_->Row(9).substr(0, 34), "  -3        Force DOOR32.SYS usage");
  EXPECT_EQ(console_->Row(16).substr(0, 13), std::string(13, ' '));
  EXPECT_NE(console_->Row(16).find("play around with this"), std::string::npos);
  EXPECT_EQ(console_->screen.AttrAt(5, 16), 15);
  EXPECT_EQ(console_->screen.AttrAt(1, 17), 1);
  EXPECT_TRUE(console_->closed);
  EXPECT_EQ(openedCom_, 0);  // the line was never touched
}

TEST_F(KitInit, NoParametersButDorinfo1HereReadsItAsNode1) {
  // The lower-case name has to be found when DORINFO1.DEF is looked for. COM0 makes the call
  // local, so no line is opened.
  Write("dorinfo1.def", Dorinfo("COM0", "0 BAUD", "1", "20", "30"));
  EXPECT_EQ(Init({}), -1);
  EXPECT_EQ(kit_->Info.NodeNumber, 1);
  EXPECT_EQ(kit_->Info.UserName, "John Smith");
  EXPECT_TRUE(kit_->IsLocal());
  EXPECT_EQ(kinds_.front(), host::ConsoleKind::Auto);  // local: the sysop's terminal
  EXPECT_EQ(openedCom_, 0);
  EXPECT_EQ(console_->screen.WindowBottom(), 23);
}

TEST_F(KitInit, MissingDropFileNamesWhatWasLookedFor) {
  // A DORINFO file is present but was not asked for: "-!" must not fall back on it.
  Write("DORINFO1.DEF", Dorinfo("COM0", "0", "1", "20", "30"));
  EXPECT_EQ(Init({"-!"}), 0);
  EXPECT_EQ(console_->Row(1).substr(0, 33), " Dorvik Error: Dropfile not found");
  EXPECT_EQ(console_->Row(3).substr(0, 24), " \xFE Cannot find DOOR.SYS!");
  EXPECT_EQ(console_->screen.AttrAt(2, 3), 9);
  EXPECT_EQ(console_->screen.AttrAt(4, 3), 15);
  EXPECT_EQ(console_->Row(4).substr(0, 72),
            " \xFE Please ensure that you specify the correct path with the -P parameter");
}

TEST_F(KitInit, ARemoteCallWhoseLineWillNotOpenShowsTheFossilScreen) {
  Write("DORINFO2.DEF", Dorinfo("COM2", "2400", "1", "20", "30"));
  EXPECT_EQ(Init({"-N2"}, /*lineOpens=*/false), 0);
  // The port shows that the kit did try COM2 before it gave up. The exit code is 0, as for the
  // other error screens.
  EXPECT_EQ(openedCom_, 2);
  EXPECT_EQ(kinds_.front(), host::ConsoleKind::Device);
  EXPECT_EQ(console_->Row(1).substr(0, 43), " Dorvik Error: FOSSIL Initialization Failed");
  EXPECT_EQ(console_->Row(4).substr(0, 67),
            " \xFE Please ensure that BNU, X00, or a compatible driver is installed");
}

TEST_F(KitInit, ARemoteCallOpensTheLineAndGreetsWithASpace) {
  Write("DORINFO1.DEF", Dorinfo("COM1", "38400 BAUD", "1", "20", "30"));
  EXPECT_EQ(Init({"-P./", "-@d"}), -1);
  ASSERT_NE(line_, nullptr);
  EXPECT_EQ(openedCom_, 1);
  // FOSSIL ports count from 0, so COM1 is port 0.
  EXPECT_EQ(kit_->Info.FossilPort, 0);
  EXPECT_EQ(line_->speed, 38400u);
  // The "d" after "-@" is enough to name the tasker, whatever the test runs under.
  EXPECT_EQ(kit_->Info.TaskerName, "DESQview");
  // " " CR LF, then light grey on black for an ANSI caller.
  EXPECT_EQ(line_->sent, " \r\n\x1b[0;37m\x1b[40m");
  EXPECT_EQ(console_->screen.Attribute(), 7);
  EXPECT_DOUBLE_EQ(kit_->Info.TimeAllowed, 30 * 60);
  EXPECT_TRUE(kit_->Info.Initialised);
}

TEST_F(KitInit, ABrokenNumberEndsWithAnInputErrorAndKeepsTheLineAway) {
  Write("DORINFO1.DEF", Dorinfo("COM1", "2400", "1", "lots", "30"));
  int code = Init({"-P./"});
  // Neither 0, which the error screens end with, nor -1, which means InitDorvik returned: the
  // program ended with an error code.
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1);
  EXPECT_EQ(openedCom_, 0);
}

TEST_F(KitInit, WithoutTheNamedFileDoor32SysIsReadInAnyCase) {
  Write("door32.sys", {"2", "-1", "38400", "Night Owl BBS", "1", "", "owl", "20", "45", "1", "2"});
  // "-N2" asks for DORINFO2.DEF, which does not exist; only then is DOOR32.SYS tried.
  EXPECT_EQ(Init({"-P./", "-N2"}), -1);
  EXPECT_EQ(kit_->Info.UserName, "Owl");
  EXPECT_EQ(kit_->Info.BbsName, "Night Owl BBS");
  EXPECT_EQ(openedCom_, 1);
  EXPECT_EQ(dropFileLine_, "");  // handle -1: stdin/stdout
  EXPECT_DOUBLE_EQ(kit_->Info.TimeAllowed, 45 * 60);
}

TEST_F(KitInit, Door32HandsOverAnInheritedDescriptorOnly) {
  // dup clears the close-on-exec flag on the copy, while F_DUPFD_CLOEXEC sets it. That flag is the
  // only thing that tells the two descriptors apart, as both are open on the same stream.
  int inherited = ::dup(STDERR_FILENO);  // no close-on-exec: as a BBS hands it over
  int ours = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);  // open, but the door's own
  ASSERT_GE(inherited, 0);
  ASSERT_GE(ours, 0);
  struct Case {
    const char* type;
    int fd;
    std::string want;
  };
  // Type 2 gives the "telnet:" form and type 1 the plain "fd:" form. A descriptor that was not
  // inherited is treated like -1: the text is empty and the call still starts.
  const Case cases[] = {
      {"2", inherited, "telnet:" + std::to_string(inherited)},
      {"1", inherited, "fd:" + std::to_string(inherited)},
      {"2", ours, ""},
      {"2", 987, ""},  // not open
  };
  for (const Case& c : cases) {
    // Replaces the file of the case before, and the Init below replaces the kit.
    Write("DOOR32.SYS",
          {c.type, std::to_string(c.fd), "0", "BBS", "1", "Ann", "", "20", "45", "1", "1"});
    EXPECT_EQ(Init({"-P./", "-3"}), -1) << c.type << " " << c.fd;
    EXPECT_EQ(dropFileLine_, c.want) << c.type << " " << c.fd;
  }
  ::close(inherited);
  ::close(ours);
}

TEST_F(KitInit, ABrokenDoor32SysEndsAsABrokenDoorSysDoes) {
  Write("DOOR32.SYS", {"2", "-1", "0", "BBS", "1", "Ann", "", "many", "45", "1", "1"});
  int code = Init({"-P./", "-3"});
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1);
  EXPECT_EQ(openedCom_, 0);
}

TEST_F(KitInit, WithNeitherFileTheNamedOneIsReported) {
  // DOOR32.SYS is missing as well, yet the screen names the file that was asked for and not the
  // fallback.
  EXPECT_EQ(Init({"-P./", "-!"}), 0);
  EXPECT_EQ(console_->Row(3).substr(0, 26), " \xFE Cannot find ./DOOR.SYS!");
  EXPECT_EQ(Init({"-P./", "-3"}), 0);
  EXPECT_EQ(console_->Row(3).substr(0, 28), " \xFE Cannot find ./DOOR32.SYS!");
}

TEST_F(KitInit, HeadlessErrorScreensGoToStderr) {
  // Has to come before Init, since the fake console is given the value when it is opened.
  headless_ = true;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Init({"-N7"}), 0);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(" Dorvik Error: Dropfile not found\n"), std::string::npos);
  EXPECT_NE(err.find("Cannot find DORINFO7.DEF!"), std::string::npos);
  // The 0xC4 bytes of the rule come out on stderr as U+2500 in UTF-8.
  EXPECT_NE(err.find("\u2500\u2500\u2500"), std::string::npos);  // the rule as its glyph
}

TEST(KitPreview, TellsALocalCallBeforeTheKitStarts) {
  auto dir = std::filesystem::temp_directory_path() / ("kit_preview_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // The stream is a temporary, closed at the end of the statement, so its text is on disk before
    // PreviewCall reads it. Four lines are enough, as the preview only has to reach the port.
    std::ofstream(dir / "DORINFO3.DEF") << "BBS\nA\nB\nCOM0\n";
    std::ofstream(dir / "door.sys") << "COM1:\n";
  }
  std::string path = "-P" + dir.string() + "/";
  doorkit::CallPreview local = doorkit::PreviewCall({path, "-N3"});
  EXPECT_TRUE(local.DropFileRead);
  EXPECT_TRUE(local.Local);
  // Finds door.sys in lower case; COM1 in it makes the call remote.
  doorkit::CallPreview remote = doorkit::PreviewCall({path, "-!"});
  EXPECT_TRUE(remote.DropFileRead);
  EXPECT_FALSE(remote.Local);
  doorkit::CallPreview none = doorkit::PreviewCall({path, "-N4"});
  EXPECT_FALSE(none.DropFileRead);
  // False here does not mean remote: without a drop file nothing is known, so DropFileRead has to
  // be looked at first.
  EXPECT_FALSE(none.Local);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

TEST(KitFossil, LineBytesForTheSpeeds) {
  struct Case {
    uint16_t bps;
    uint8_t want;
  };
  // The top three bits hold the rate and the low five are 3 throughout. From 300 (0x43) each
  // doubling adds 0x20 up to 9600 (0xE3); 19200 wraps round to 0x03 and 38400 follows with 0x23.
  // Speeds without a code of their own, here 57600 and 0, get 0x63, the same byte as 600.
  const Case cases[] = {{300, 0x43},  {600, 0x63},   {1200, 0x83},  {2400, 0xA3},  {4800, 0xC3},
                        {9600, 0xE3}, {19200, 0x03}, {38400, 0x23}, {57600, 0x63}, {0, 0x63}};
  for (const Case& c : cases) EXPECT_EQ(doorkit::Kit::LineByte(c.bps), c.want) << c.bps;
}

}  // namespace
