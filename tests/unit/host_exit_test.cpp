/*
 * Checks how a program ends: the chain of exit handlers, the exit code, and the two lines a
 * run-time error reports. In the fixture the end hook throws instead of exiting and console lines
 * are collected in a vector, so EndCode can catch the code and the test can go on. The death tests
 * at the end use neither and let a child process really exit.
 */
#include "host/exit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

class HostExit : public ::testing::Test {
 protected:
  void SetUp() override {
    host::SetEndHook([](int code) { throw host::ProgramEnded{code}; });
    host::SetConsoleLineWriter([this](std::string_view line) { console_.emplace_back(line); });
  }
  void TearDown() override {
    // The hook and the writer are global and the writer holds a pointer to this fixture, so both
    // must go before the next test.
    host::SetEndHook(nullptr);
    host::SetConsoleLineWriter(nullptr);
  }
  // Gives the code the body ended with, or -1 if it returned normally. The body is a plain
  // function pointer and cannot capture anything.
  int EndCode(void (*body)()) {
    try {
      body();
    } catch (const host::ProgramEnded& ended) {
      return ended.code;
    }
    return -1;
  }
  std::vector<std::string> console_;
};

// Global because the handlers that fill it are lambdas without captures. Each test clears it
// first.
std::vector<int> order;

TEST_F(HostExit, HandlersRunNewestFirstAndOnce) {
  order.clear();
  host::PushExitHandler([] { order.push_back(1); });
  int removed = host::PushExitHandler([] { order.push_back(2); });
  host::PushExitHandler([] { order.push_back(3); });
  host::RemoveExitHandler(removed);
  EXPECT_EQ(EndCode([] { host::EndProgram(7); }), 7);
  EXPECT_EQ(order, (std::vector<int>{3, 1}));
  EXPECT_EQ(EndCode([] { host::EndProgram(0); }), 0);  // the chain is spent
  EXPECT_EQ(order, (std::vector<int>{3, 1}));
}

TEST_F(HostExit, AHandlerThatEndsAgainLetsTheRestRunAndSetsTheCode) {
  order.clear();
  host::PushExitHandler([] { order.push_back(1); });
  // This handler ends the program a second time from inside the chain. The older handler 1 still
  // runs, and 101 replaces the 0 the program began to end with.
  host::PushExitHandler([] { host::RunTimeError(101, "PLARK.DAT"); });
  host::PushExitHandler([] { order.push_back(3); });
  EXPECT_EQ(EndCode([] { host::EndProgram(0); }), 101);
  EXPECT_EQ(order, (std::vector<int>{3, 1}));
  ASSERT_EQ(console_.size(), 2u);
  EXPECT_EQ(console_[0], "Runtime error 101: PLARK.DAT");
  // Only the tail is compared, because the relative name is completed with whatever directory the
  // test runs in.
  EXPECT_TRUE(console_[1].ends_with("/PLARK.DAT: Disk write error")) << console_[1];
}

TEST_F(HostExit, RunTimeErrorKeepsControlBytesOfTheNameOffTheConsole) {
  EXPECT_EQ(EndCode([] { host::RunTimeError(2, "DOOR\x1b[2J.SYS"); }), 2);
  ASSERT_EQ(console_.size(), 2u);
  // The escape byte becomes '?' and the printable rest of the sequence stays as plain text.
  EXPECT_EQ(console_[0], "Runtime error 2: DOOR?[2J.SYS");
  EXPECT_TRUE(console_[1].ends_with("/DOOR?[2J.SYS: File not found")) << console_[1];
}

// The second line tells apart what one DOS number hides: a full disk, a
// full quota, a file too large, a refused write all are error 101.
TEST_F(HostExit, TheReasonLineGivesTheSystemsWordsAndTheFullPath) {
  struct Case {
    int dosError;
    const char* name;
    int systemError;
    const char* want;
  };
  // A system error number supplies the system's own words; with 0 the text comes from the DOS
  // number, as for 106 and 100.
  const Case cases[] = {
      {101, "/bbs/pollark/PLARK.ASW", ENOSPC, "/bbs/pollark/PLARK.ASW: No space left on device"},
      {101, "/bbs/pollark/PLARK.ASW", EDQUOT, "/bbs/pollark/PLARK.ASW: Disk quota exceeded"},
      {101, "/bbs/pollark/PLARK.ASW", EFBIG, "/bbs/pollark/PLARK.ASW: File too large"},
      {5, "/bbs/pollark/PLARK.DAT", EACCES, "/bbs/pollark/PLARK.DAT: Permission denied"},
      {5, "/bbs/pollark/PLARK.DAT", EROFS, "/bbs/pollark/PLARK.DAT: Read-only file system"},
      {162, "/bbs/pollark/PLARK.DAT", EIO, "/bbs/pollark/PLARK.DAT: Input/output error"},
      {106, "/bbs/node1/DORINFO1.DEF", 0, "/bbs/node1/DORINFO1.DEF: Invalid numeric format"},
      {100, "/bbs/pollark/PLARK.CFG", 0,
       "/bbs/pollark/PLARK.CFG: Disk read error (read past the end of the file)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::RunTimeErrorReason(c.dosError, c.name, c.systemError), c.want);
  EXPECT_NE(host::RunTimeErrorReason(101, "/a", ENOSPC),
            host::RunTimeErrorReason(101, "/a", EDQUOT));
}

TEST_F(HostExit, AReportWithoutAReasonTakesTheOneItsNumberCameFrom) {
  // The note ties a system error to a DOS number, and a report uses it only when its number is the
  // same. The note for 5 below therefore leaves error 100 with its own wording.
  host::NoteSystemError(101, EDQUOT);
  EXPECT_EQ(EndCode([] { host::RunTimeError(101, "/bbs/pollark/PLARK.USR"); }), 101);
  host::NoteSystemError(5, EACCES);  // another number: not this report's reason
  EXPECT_EQ(EndCode([] { host::RunTimeError(100, "/bbs/pollark/PLARK.USR"); }), 100);
  EXPECT_EQ(console_,
            (std::vector<std::string>{
                "Runtime error 101: /bbs/pollark/PLARK.USR",
                "/bbs/pollark/PLARK.USR: Disk quota exceeded",
                "Runtime error 100: /bbs/pollark/PLARK.USR",
                "/bbs/pollark/PLARK.USR: Disk read error (read past the end of the file)"}));
}

TEST(HostExitDeath, RunTimeErrorExitsWithTheDosNumberAndSaysSoOnStderr) {
  // The statement runs in a child process, so the real exit and any handler pushed there do not
  // touch this one. The pattern leaves the directory open.
  EXPECT_EXIT(host::RunTimeError(100, "PLARK.CFG"), ::testing::ExitedWithCode(100),
              "Runtime error 100: PLARK.CFG\n/.*/PLARK.CFG: Disk read error");
  EXPECT_EXIT(
      {
        host::PushExitHandler([] { host::WriteConsoleLine("chain ran"); });
        host::EndProgram(3);
      },
      ::testing::ExitedWithCode(3), "chain ran");
}

}  // namespace
