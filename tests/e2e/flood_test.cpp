// A caller who sends a megabyte of random bytes (NUL, ESC, 0xFF and every
// other byte among them): the door takes whatever the bytes ask for — menus,
// votes, new booths, leaving — and through all of it keeps reading, never
// spins, leaves its files sound, and ends with exit code 0 when the caller
// hangs up. When the bytes make it return to the BBS (Enter on item 4, Esc)
// it ends with 0 as well and the flood goes on against a fresh start.

#include <gtest/gtest-spi.h>

#include <atomic>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "door_e2e.h"

namespace harness {
namespace {

constexpr size_t kFloodBytes = 1 << 20;
constexpr size_t kChunk = 4096;

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(byte(gen));
  return out;
}

// Moves the door's clock on while the flood runs, ten times real time, so
// its pauses (150 ms after Esc, the notices) pass as they would.
class Ticker {
 public:
  Ticker() : thread_([this] { Run(); }) {}
  ~Ticker() {
    stop_ = true;
    thread_.join();
  }
  void Follow(DoorProcess* door) {
    std::lock_guard lock(mu_);
    door_ = door;
  }

 private:
  void Run() {
    while (!stop_) {
      {
        std::lock_guard lock(mu_);
        if (door_) door_->AdvanceClock(0.05);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::mutex mu_;
  DoorProcess* door_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Sends a piece of the flood. A door that has ended meanwhile (the bytes
// chose Return to BBS) leaves nothing to send to, which is no failure here:
// its exit code is checked next. A door that stops reading is.
void SendFlood(DoorProcess& door, std::string_view chunk, bool raw) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    if (raw)
      door.Caller().SendRaw(chunk);
    else
      door.Caller().Send(chunk);
  }
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& r = results.GetTestPartResult(i);
    if (std::string_view(r.message()).find("it is not connected") != std::string_view::npos)
      continue;
    ADD_FAILURE_AT(r.file_name(), r.line_number()) << r.message() << "\n" << door.Describe();
  }
}

struct Case {
  const char* what;
  LineKind line;
};

class DoorFlood : public ::testing::TestWithParam<Case> {};

TEST_P(DoorFlood, RandomBytesLeaveTheDoorResponsiveAndAHangUpEndsItWithZero) {
  const Case c = GetParam();
  Node node;
  node.config.ProfanityFilter = 1;
  for (int i = 1; i <= 5; ++i)
    node.AddBooth("Booth " + std::to_string(i), "Which?", {"Yes", "No"}, {}, i % 2 == 1);
  Program program = node.Door();
  program.line = c.line;
  const std::string flood = RandomBytes(kFloodBytes, 1994);

  Ticker ticker;
  std::unique_ptr<DoorProcess> door;
  int starts = 0;
  auto start = [&] {
    ticker.Follow(nullptr);
    door = std::make_unique<DoorProcess>(program);
    ++starts;
    ticker.Follow(door.get());
    // A pty is the BBS's cooked terminal until the door makes it raw.
    ASSERT_TRUE(door->Caller().WaitForText("press [enter] to continue", 29, 18, 30));
  };
  start();
  if (HasFatalFailure()) return;
  size_t sent = 0;
  while (sent < flood.size()) {
    if (door->Exited() || door->Caller().Closed()) {
      // The bytes took the caller back to the BBS: a normal end.
      ASSERT_EQ(door->WaitForExit(30), 0) << "after " << sent << " bytes";
      start();
      if (HasFatalFailure()) return;
      continue;
    }
    std::string_view chunk = std::string_view(flood).substr(sent, kChunk);
    // On telnet the bytes go raw, IAC and all, as a broken client's might.
    SendFlood(*door, chunk, c.line == LineKind::Telnet);
    sent += chunk.size();
    ASSERT_FALSE(HasFailure()) << "after " << sent << " bytes";
  }

  // Still there: Enter, as every prompt takes it, draws something. Should
  // the last bytes have left, a fresh start shows the title.
  if (door->Exited() || door->Caller().Closed()) {
    ASSERT_EQ(door->WaitForExit(30), 0);
    start();
  }
  ASSERT_TRUE(door->Caller().WaitForQuiet(0.3, 30));
  bool answered = false;
  for (int i = 0; i < 40 && !answered && !door->Exited(); ++i) {
    size_t before = door->Caller().RawSize();
    door->Caller().Send("\r");
    answered = door->Caller().WaitForRawSize(before + 1, 1.0);
  }
  if (!answered && door->Exited()) {
    ASSERT_EQ(door->WaitForExit(30), 0);
    start();
    answered = true;
  }
  EXPECT_TRUE(answered) << door->Describe();

  // Idle, it uses no processor time worth the name.
  ticker.Follow(nullptr);
  ASSERT_TRUE(door->Caller().WaitForQuiet(0.3, 30));
  const double cpu = door->CpuSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(door->CpuSeconds() - cpu, 0.05);

  door->HangUpCaller();
  EXPECT_EQ(door->WaitForExit(30), 0);

  // What the bytes did to the files is sound: one record per caller, every
  // answer whole where its booth points.
  std::set<std::string> names;
  for (const data::UserRecord& u : node.ReadUsers())
    EXPECT_TRUE(names.insert(data::UserKey(u.Name.Text())).second);
  const std::string asw = node.dir.ReadFile("PLARK.ASW");
  for (const data::BoothRecord& b : node.ReadBooths())
    for (int j = 0; j < data::AnswerCount(b); ++j) {
      int32_t pos = b.AnswerPos[static_cast<size_t>(j)];
      ASSERT_GE(pos, 0);
      ASSERT_LT(static_cast<size_t>(pos), asw.size());
      EXPECT_LE(static_cast<size_t>(pos) + 1 + static_cast<uint8_t>(asw[static_cast<size_t>(pos)]),
                asw.size());
    }
  RecordProperty("starts", starts);
  std::printf("flood (%s): %zu bytes over %d door start(s), %zu booths after\n", c.what,
              flood.size(), starts, node.ReadBooths().size());
}

INSTANTIATE_TEST_SUITE_P(Lines, DoorFlood,
                         ::testing::Values(Case{"socket", LineKind::Socket},
                                           Case{"pty", LineKind::Stdio},
                                           Case{"telnet", LineKind::Telnet}),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           return std::string(p.param.what);
                         });

}  // namespace
}  // namespace harness
