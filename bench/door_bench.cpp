// The door at the limits: 10008 booths and 2000 callers.
//
//   StartUpToTitle  InitDorvik on the drop file, colours, the three data
//                   files opened, the caller found (the last of 2000), the
//                   title screen sent.
//   VoteListPass    one pass of the vote list: every booth read, those not
//                   voted on listed, "Vote on all new topics?" N, nothing
//                   selected.
//
// The caller's line is a sink that takes whole writes, the console headless,
// so the figures are the door's own work and its file reads.

#include <benchmark/benchmark.h>

#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/config_record.h"
#include "data/data_records.h"
#include "door/booth_list.h"
#include "door/door_app.h"
#include "doorkit/kit.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/exit.h"
#include "host/line.h"

namespace {

constexpr int kBooths = 10008;

class SinkLine : public host::Line {
 public:
  explicit SinkLine(std::deque<uint8_t>* keys) : keys_(keys) {}
  bool DataReady() override { return !keys_->empty(); }
  int ReadChar() override {
    if (keys_->empty()) return -1;
    int c = keys_->front();
    keys_->pop_front();
    return c;
  }
  void SendChar(uint8_t) override { ++sent; }
  void Flush() override {}
  bool Carrier() override { return true; }
  void SetDtr(bool) override {}
  void SetSpeed(uint32_t) override {}
  int PollFd() const override { return -1; }
  void Release() override {}
  size_t sent = 0;

 private:
  std::deque<uint8_t>* keys_;
};

// A node directory of 10008 booths and 2000 callers, made once. The caller
// (John Smith, the last record) has voted on every booth but three.
class FullNode {
 public:
  static FullNode& Get() {
    static FullNode node;
    return node;
  }
  const std::string& Dir() const { return dir_; }

 private:
  FullNode() {
    dir_ = (std::filesystem::temp_directory_path() / "pollark-door-bench").string();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    auto write = [&](const char* name, const std::string& bytes) {
      std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
    };

    data::ConfigRecord config;
    std::array<uint8_t, data::ConfigRecord::kSize> cfg{};
    config.Encode(cfg);
    data::ScrambleRecord(cfg.data(), cfg.size());
    write("PLARK.CFG", std::string(cfg.begin(), cfg.end()));

    std::string users;
    for (int u = 0; u < data::kMaxUsers; ++u) {
      data::UserRecord user;
      user.Name.Set(u == data::kMaxUsers - 1 ? "John Smith" : "Caller " + std::to_string(u));
      user.LastUsed = 0x5A8E0000;  // 2025
      std::array<uint8_t, data::UserRecord::kSize> raw{};
      user.Encode(raw);
      users.append(raw.begin(), raw.end());
    }
    write("PLARK.USR", users);

    std::string answers = data::EncodeAnswer("Yes") + data::EncodeAnswer("No");
    std::string booths;
    for (int b = 1; b <= kBooths; ++b) {
      data::BoothRecord booth;
      booth.Topic.Set("Booth " + std::to_string(b));
      booth.Question.Set("Question " + std::to_string(b));
      booth.AnswerPos[0] = 0;
      booth.AnswerPos[1] = 4;
      booth.AnswerPos[2] = -1;
      booth.VoteCount[0] = 1;
      booth.Voted[0] = 1;
      if (b != 5 && b != 4000 && b != kBooths) booth.Voted[data::kMaxUsers - 1] = 1;
      std::array<uint8_t, data::BoothRecord::kSize> raw{};
      booth.Encode(raw);
      booths.append(raw.begin(), raw.end());
    }
    write("PLARK.DAT", booths);
    write("PLARK.ASW", answers);
    write("DORINFO1.DEF",
          "Bench BBS\r\nSAM\r\nSYSOP\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJOHN\r\nSMITH\r\n"
          "SPRINGFIELD\r\n1\r\n100\r\n60\r\n");
    std::filesystem::current_path(dir_);
  }
  std::string dir_;
};

// A kit on the sink line and a headless console, as InitDorvik opens them.
struct Visit {
  std::deque<uint8_t> keys;
  SinkLine* line = nullptr;
  std::unique_ptr<doorkit::Kit> kit;
  std::unique_ptr<door::Door> door;

  Visit() {
    doorkit::KitDevices devices;
    devices.OpenConsole = [](host::ConsoleKind) {
      return host::OpenConsole(host::ConsoleKind::Headless);
    };
    devices.OpenLine = [this](int, uint32_t, std::string_view, std::string*) {
      auto owned = std::make_unique<SinkLine>(&keys);
      line = owned.get();
      return std::unique_ptr<host::Line>(std::move(owned));
    };
    devices.WaitForInput = [](host::Line*, host::Console*, double) {};
    kit = std::make_unique<doorkit::Kit>(host::ProcessClock(), devices);
    data::ConfigRecord config;
    data::LoadDoorConfig(config);
    door = std::make_unique<door::Door>(*kit, config);
    door::StartVisit(*door, {"-P" + FullNode::Get().Dir() + "/"});
  }
};

void StartUpToTitle(benchmark::State& state) {
  FullNode::Get();
  size_t sent = 0;
  for (auto _ : state) {
    Visit visit;
    sent = visit.line->sent;
    benchmark::DoNotOptimize(visit.door->caller.UserIndex);
  }
  state.counters["bytes_to_caller"] = static_cast<double>(sent);
}
BENCHMARK(StartUpToTitle)->Unit(benchmark::kMillisecond);

void VoteListPass(benchmark::State& state) {
  FullNode::Get();
  Visit visit;
  for (auto _ : state) {
    // "Vote on all new topics?" N, then Enter at "Select: ".
    visit.keys = {'n', '\r'};
    door::BoothList(*visit.door, door::ListMode::Vote);
  }
  state.counters["booths"] = kBooths;
}
BENCHMARK(VoteListPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
