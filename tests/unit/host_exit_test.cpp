#include "host/exit.h"

#include <gtest/gtest.h>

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
    host::SetEndHook(nullptr);
    host::SetConsoleLineWriter(nullptr);
  }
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
  host::PushExitHandler([] { host::RunTimeError(101, "PLARK.DAT"); });
  host::PushExitHandler([] { order.push_back(3); });
  EXPECT_EQ(EndCode([] { host::EndProgram(0); }), 101);
  EXPECT_EQ(order, (std::vector<int>{3, 1}));
  EXPECT_EQ(console_, (std::vector<std::string>{"Runtime error 101: PLARK.DAT"}));
}

TEST_F(HostExit, RunTimeErrorKeepsControlBytesOfTheNameOffTheConsole) {
  EXPECT_EQ(EndCode([] { host::RunTimeError(2, "DOOR\x1b[2J.SYS"); }), 2);
  EXPECT_EQ(console_, (std::vector<std::string>{"Runtime error 2: DOOR?[2J.SYS"}));
}

TEST(HostExitDeath, RunTimeErrorExitsWithTheDosNumberAndSaysSoOnStderr) {
  EXPECT_EXIT(host::RunTimeError(100, "PLARK.CFG"), ::testing::ExitedWithCode(100),
              "Runtime error 100: PLARK.CFG\n");
  EXPECT_EXIT(
      {
        host::PushExitHandler([] { host::WriteConsoleLine("chain ran"); });
        host::EndProgram(3);
      },
      ::testing::ExitedWithCode(3), "chain ran");
}

}  // namespace
