/*
 * Checks file access by DOS rules on a Unix file system: names found in any casing, DOS error
 * numbers, record-wise reads and writes, text lines and locks between processes. Each test works
 * in its own temporary directory. The fixture turns the end of the program into an exception and
 * collects console lines, so the calls that report failure by ending the program can be tested
 * beside those that return a number. The lock tests fork children, which open the file for
 * themselves and report through their exit status.
 */
#include "host/dos_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/exit.h"
#include "tests/harness/lock_waiter.h"
#include "tests/harness/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class HostFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_THROW(dir_ = harness::MakeTempDir("pollark-file"));
    host::SetEndHook([](int code) { throw host::ProgramEnded{code}; });
    host::SetConsoleLineWriter([this](std::string_view line) { console_.emplace_back(line); });
  }
  void TearDown() override {
    host::SetEndHook(nullptr);
    host::SetConsoleLineWriter(nullptr);
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    // Reads through a stream of its own, so it sees what has reached the file even while a DosFile
    // still has it open.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The exit code a run-time error ended with, or -1 when none happened.
  template <typename F>
  int EndCode(F&& body) {
    try {
      body();
    } catch (const host::ProgramEnded& ended) {
      return ended.code;
    }
    return -1;
  }

  std::string dir_;
  std::vector<std::string> console_;
};

TEST_F(HostFile, ExistingNamesAreFoundWhateverTheirCaseAndEitherSeparator) {
  fs::create_directories(Path("Nodes/node1"));
  WriteBytes("Nodes/node1/door.sys", "x");
  WriteBytes("Plark.Dat", "y");
  struct Case {
    std::string in, want;
  } cases[] = {
      {dir_ + "/NODES/NODE1/DOOR.SYS", dir_ + "/Nodes/node1/door.sys"},
      {dir_ + "\\nodes\\Node1\\Door.Sys", dir_ + "/Nodes/node1/door.sys"},
      {dir_ + "/PLARK.DAT", dir_ + "/Plark.Dat"},
      {dir_ + "/NODES/", dir_ + "/Nodes/"},
      // Missing names stay as spelled, below a found directory too.
      {dir_ + "/NODES/NODE2/DOOR.SYS", dir_ + "/Nodes/NODE2/DOOR.SYS"},
      {dir_ + "/PLARK.USR", dir_ + "/PLARK.USR"},
  };
  // Each part of the path is matched in turn. In the case with NODE2 the first directory is found
  // and becomes "Nodes", and from the first missing part on the spelling is kept.
  for (const Case& c : cases) EXPECT_EQ(host::ResolvePath(c.in), c.want) << c.in;
  EXPECT_TRUE(host::FileExists(dir_ + "/nodes/NODE1/DOOR.SYS"));
  EXPECT_FALSE(host::FileExists(dir_ + "/NODES"));  // a directory is not a file
}

TEST_F(HostFile, AnExactNameWinsOverOtherCasings) {
  WriteBytes("plark.cfg", "lower");
  WriteBytes("PLARK.CFG", "upper");
  EXPECT_EQ(host::ResolvePath(dir_ + "/PLARK.CFG"), dir_ + "/PLARK.CFG");
  EXPECT_EQ(host::ResolvePath(dir_ + "/plark.cfg"), dir_ + "/plark.cfg");
  // Neither casing matches exactly, so the first in byte order is taken: 'P' is 0x50 and 'p' is
  // 0x70.
  EXPECT_EQ(host::ResolvePath(dir_ + "/Plark.Cfg"), dir_ + "/PLARK.CFG");  // byte order
}

TEST_F(HostFile, RelativeNamesResolveInTheCurrentDirectory) {
  WriteBytes("plark.asw", "abc");
  std::string old = fs::current_path();
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  host::DosFile file;
  int err = file.TryOpen("PLARK.ASW", host::DosFile::Mode::ReadOnly, 1);
  std::string resolved = host::ResolvePath("PLARK.ASW");
  // The results are kept in variables and the directory is put back before they are checked, so a
  // failed check cannot leave later tests in the wrong place.
  ASSERT_EQ(::chdir(old.c_str()), 0);
  EXPECT_EQ(err, 0);
  // A relative name stays relative; only its casing changes.
  EXPECT_EQ(resolved, "plark.asw");
  // The handle was opened by a relative name and keeps working after the directory has changed.
  EXPECT_EQ(file.ByteSize(), 3u);
}

TEST_F(HostFile, OpenFailuresGiveDosErrorNumbers) {
  fs::create_directories(Path("SUB"));
  WriteBytes("LOCKED.DAT", "z");
  ::chmod(Path("LOCKED.DAT").c_str(), 0);
  // A missing last part gives 2 when an existing file is wanted, a missing directory gives 3 even
  // for a new file, and a directory in place of a file gives 5.
  struct Case {
    std::string name;
    host::DosFile::Mode mode;
    int want;
  } cases[] = {
      {"MISSING.DAT", host::DosFile::Mode::Reset, 2},
      {"NODIR/MISSING.DAT", host::DosFile::Mode::Reset, 3},
      {"NODIR/NEW.DAT", host::DosFile::Mode::Rewrite, 3},
      {"SUB", host::DosFile::Mode::ReadOnly, 5},
      {"SUB", host::DosFile::Mode::Rewrite, 5},
  };
  for (const Case& c : cases) {
    host::DosFile file;
    EXPECT_EQ(file.TryOpen(Path(c.name), c.mode, 1), c.want) << c.name;
    EXPECT_FALSE(file.IsOpen());
  }
  if (::geteuid() != 0) {  // root reads anything
    host::DosFile file;
    EXPECT_EQ(file.TryOpen(Path("LOCKED.DAT"), host::DosFile::Mode::Reset, 1), 5);
  }
}

TEST_F(HostFile, OpenFailureIsARunTimeErrorNamingNumberAndFile) {
  host::DosFile file;
  // Open ends the program where TryOpen would return the number. The first line repeats the name
  // as given and the second shows its full path.
  EXPECT_EQ(EndCode([&] { file.Open("PLARK.XYZ", host::DosFile::Mode::Reset, 16); }), 2);
  ASSERT_EQ(console_.size(), 2u);
  EXPECT_EQ(console_[0], "Runtime error 2: PLARK.XYZ");
  EXPECT_EQ(console_[1],
            std::filesystem::current_path().string() + "/PLARK.XYZ: No such file or directory");
}

void LimitFileSize(rlim_t bytes) {
  ::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead
  struct rlimit limit {};
  // The hard limit goes down too, and an ordinary process cannot raise it again, so this is called
  // only in a process that is about to end.
  limit.rlim_cur = limit.rlim_max = bytes;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// A write the system refuses is error 101 and the second line says why: here
// the file size limit (a full disk or quota reads the same way, with its
// own words).
TEST_F(HostFile, ARefusedWriteSaysWhyOnTheSecondLine) {
  const std::string name = Path("PLARK.ASW");
  // The child first drops the fixture's hooks, so it really exits and writes to stderr. Two
  // records of 512 bytes fill the 1024 allowed exactly, so the third write starts at the limit and
  // fails outright instead of being cut short.
  EXPECT_EXIT(
      {
        host::SetConsoleLineWriter(nullptr);
        host::SetEndHook(nullptr);
        LimitFileSize(1024);
        host::DosFile file;
        file.Open(name, host::DosFile::Mode::Rewrite, 512);
        file.Write(std::string(1024, 'x').data(), 2);
        file.Write(std::string(512, 'y').data(), 1);
      },
      ::testing::ExitedWithCode(101),
      "Runtime error 101: " + name + "\n" + name + ": File too large\n");
}

TEST_F(HostFile, RecordsRoundTripAndShortReadsAreError100) {
  host::DosFile file;
  file.Open(Path("PLARK.USR"), host::DosFile::Mode::Rewrite, 4);
  file.Write("AAAABBBBCCCC", 3);
  EXPECT_EQ(file.Size(), 3u);
  // Size, Position and Seek count records, not bytes: 12 bytes at 4 a record leave the position at
  // 3.
  EXPECT_EQ(file.Position(), 3u);
  file.Seek(1);
  // Two records of 4 bytes, and one more byte that stays zero to end the string for the
  // comparison.
  char rec[9] = {};
  file.Read(rec, 2);
  EXPECT_STREQ(rec, "BBBBCCCC");
  file.Seek(1);
  // Cuts at the current position, so record 0 remains.
  file.Truncate();
  EXPECT_EQ(ReadBytes("PLARK.USR"), "AAAA");

  // The offset and length are in bytes here. Two bytes after the first record make 6, and Size
  // counts whole records only, 6 / 4 = 1.
  file.WriteAt(4, "DD", 2);  // half a record
  EXPECT_EQ(file.Size(), 1u);
  EXPECT_EQ(file.ByteSize(), 6u);
  file.Seek(1);
  // Two of the four bytes are there, but a part record is an error for Read.
  EXPECT_EQ(EndCode([&] { file.Read(rec, 1); }), 100);
  ASSERT_EQ(console_.size(), 2u);
  EXPECT_EQ(console_[0], "Runtime error 100: " + Path("PLARK.USR"));
  EXPECT_EQ(console_[1], Path("PLARK.USR") + ": Disk read error (read past the end of the file)");
  char at[3] = {};
  // ReadAt wants all three bytes and fails, while ReadSomeAt accepts the two that exist and
  // returns their number.
  EXPECT_EQ(EndCode([&] { file.ReadAt(4, at, 3); }), 100);
  EXPECT_EQ(file.ReadSomeAt(4, at, 3), 2u);
  EXPECT_STREQ(at, "DD");
}

TEST_F(HostFile, ReadSomeLeavesTheBytesOfAPartRecordInTheBuffer) {
  WriteBytes("PLARK.CFG", std::string("\x01\x02\x03", 3));
  host::DosFile file;
  file.Open(Path("plark.cfg"), host::DosFile::Mode::ReadOnly, 8);
  unsigned char buffer[8];
  // The filler shows which bytes a read touched.
  std::memset(buffer, 0xEE, sizeof buffer);
  // The result counts whole records, so 3 bytes of 8 give 0 and the position does not move, yet
  // the three bytes are in the buffer.
  EXPECT_EQ(file.ReadSome(buffer, 1), 0u);
  EXPECT_EQ(file.Position(), 0u);
  const unsigned char want[8] = {1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(std::memcmp(buffer, want, 8), 0);
}

TEST_F(HostFile, RewriteOfAnExistingNameInAnotherCaseReplacesThatFile) {
  WriteBytes("plark.dat", "old contents");
  host::DosFile file;
  file.Open(Path("PLARK.DAT"), host::DosFile::Mode::Rewrite, 1);
  file.Write("new", 3);
  file.Close();
  EXPECT_EQ(ReadBytes("plark.dat"), "new");
  // Fails if a second file was created under the other casing. On a file system that ignores case
  // both names exist but are the same file, which the last condition lets through.
  EXPECT_FALSE(fs::exists(Path("PLARK.DAT")) && fs::exists(Path("plark.dat")) &&
               !fs::equivalent(Path("PLARK.DAT"), Path("plark.dat")));
}

TEST_F(HostFile, WritingAReadOnlyHandleIsAccessDenied) {
  WriteBytes("PLARK.DAT", "abcd");
  host::DosFile file;
  file.Open(Path("PLARK.DAT"), host::DosFile::Mode::ReadOnly, 1);
  EXPECT_EQ(EndCode([&] { file.Write("x", 1); }), 5);
  EXPECT_EQ(ReadBytes("PLARK.DAT"), "abcd");
  host::DosFile closed;
  // A handle that was never opened gives 103, distinct from the 5 for one that may not write.
  EXPECT_EQ(EndCode([&] { closed.Write("x", 1); }), 103);
}

TEST_F(HostFile, RenameReplacesTheTargetWhateverItsCase) {
  WriteBytes("plark.cfg", "old");
  WriteBytes("PLARK.$$$", "new");
  EXPECT_EQ(host::RenameFile(Path("PLARK.$$$"), Path("PLARK.CFG")), 0);
  EXPECT_EQ(ReadBytes("plark.cfg"), "new");
  EXPECT_FALSE(fs::exists(Path("PLARK.$$$")));
  // A missing source gives 2, and the target must survive, as the erase below shows by succeeding
  // once.
  EXPECT_EQ(host::RenameFile(Path("NONE"), Path("PLARK.CFG")), 2);
  EXPECT_EQ(host::EraseFile(Path("PLARK.CFG")), 0);
  EXPECT_EQ(host::EraseFile(Path("PLARK.CFG")), 2);
}

TEST_F(HostFile, TextLinesEndInAnyDosWay) {
  // CR, LF and CR LF each end one line, so "\r\r\n" ends two and the second is empty. Byte 0x1A
  // ends the text wherever it stands. A line is cut to 255 characters and the rest of it dropped.
  // The literal with "after" is split because its first letters would otherwise be read as more
  // digits of the hex escape.
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo", {"one", "two"}},
      {"one\rtwo\r\r\nthree", {"one", "two", "", "three"}},
      {"\n\n", {"", ""}},
      {"before\r\n\x1A"
       "after\r\n",
       {"before"}},
      {"cut\x1A", {"cut"}},
      {std::string(4095, 'a') + "\r\nb", {std::string(255, 'a'), "b"}},  // CR LF across reads
      {std::string(10000, 'x') + "\nnext", {std::string(255, 'x'), "next"}},
  };
  for (const Case& c : cases) {
    WriteBytes("DORINFO1.DEF", c.bytes);
    host::TextReader reader;
    ASSERT_EQ(reader.TryOpen(Path("dorinfo1.def")), 0);
    std::vector<std::string> got;
    std::string line;
    while (reader.ReadLine(line)) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.bytes.substr(0, 40);
    // Reading on after the end keeps giving false.
    EXPECT_FALSE(reader.ReadLine(line));
  }
  host::TextReader reader;
  EXPECT_EQ(reader.TryOpen(Path("DOOR.SYS")), 2);
  EXPECT_EQ(reader.TryOpen(dir_), 5);
}

// Many processes add one to a counter record under the record's lock: no
// update may be lost, and a lock on another record does not wait.
TEST_F(HostFile, RecordLocksKeepOtherProcessesOut) {
  {
    host::DosFile file;
    file.Open(Path("COUNT.DAT"), host::DosFile::Mode::Rewrite, 8);
    // Two records, so the children can lock the second while the first shows whether anything
    // strayed.
    uint64_t zero[2] = {0, 0};
    file.Write(zero, 2);
  }
  constexpr int kProcesses = 6;
  constexpr int kRounds = 300;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      host::DosFile file;
      // Opened after the fork, because a descriptor inherited from the parent would share its file
      // position with the other children.
      file.Open(Path("count.dat"), host::DosFile::Mode::Reset, 8);
      for (int i = 0; i < kRounds; ++i) {
        // The lock lasts until the object goes out of scope at the end of the round, so reading,
        // adding and writing all happen under it. Without it two processes could read the same
        // value and one addition would vanish.
        auto lock = file.LockRecords(1, 1);
        uint64_t value = 0;
        file.Seek(1);
        file.Read(&value);
        ++value;
        // Reading moved the position on by one record, so it is set back before the write.
        file.Seek(1);
        file.Write(&value);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  host::DosFile file;
  file.Open(Path("COUNT.DAT"), host::DosFile::Mode::ReadOnly, 8);
  uint64_t values[2];
  file.Read(values, 2);
  EXPECT_EQ(values[0], 0u);
  // 6 x 300 = 1800; a smaller number means that updates were lost.
  EXPECT_EQ(values[1], uint64_t{kProcesses * kRounds});

  // Record 1 held here; another process still gets record 0 at once, and a
  // shared lock on a read-only handle is granted.
  host::DosFile writer;
  writer.Open(Path("COUNT.DAT"), host::DosFile::Mode::Reset, 8);
  auto held = writer.LockRecords(1, 1);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(10);  // a lock that waits would hang the test; die instead
    host::DosFile other;
    other.Open(Path("COUNT.DAT"), host::DosFile::Mode::ReadOnly, 8);
    auto mine = other.LockRecords(0, 1);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(HostFile, AHeldLockMakesTheOtherProcessWait) {
  host::DosFile file;
  file.Open(Path("PLARK.USR"), host::DosFile::Mode::Rewrite, 1);
  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  // Taken before the fork, so the child cannot get the lock first.
  auto whole = file.LockWhole();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(10);
    host::DosFile other;
    other.Open(Path("PLARK.USR"), host::DosFile::Mode::Reset, 1);
    char go = 0;
    if (::write(toParent[1], "r", 1) != 1) ::_exit(2);  // about to ask for the lock
    auto lock = other.LockWhole();
    // The parent wrote its byte before releasing: the lock waited for it.
    char seen = 0;
    // The file is empty until the parent writes, so finding 'P' shows that the lock was granted
    // only afterwards.
    other.ReadAt(0, &seen, 1);
    if (::read(toChild[0], &go, 1) != 1) ::_exit(3);
    ::_exit(seen == 'P' ? 0 : 1);
  }
  char ready = 0;
  ASSERT_EQ(::read(toParent[0], &ready, 1), 1);
  // The byte from the pipe says only that the child is about to ask. Without this wait the parent
  // could write and release before the child asks, and the test would pass with no waiting at all.
  EXPECT_TRUE(
      harness::WaitForLockWaiter(pid));  // the child blocks in the lock before the byte is written
  // Must come before the release, since the child reads as soon as it gets the lock.
  file.WriteAt(0, "P", 1);
  whole.Release();
  ASSERT_EQ(::write(toChild[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // Exit status 1 means that the child read something else, 2 or 3 that a pipe failed. A child
  // stuck in the lock is killed by its alarm and so has not exited normally.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

}  // namespace
