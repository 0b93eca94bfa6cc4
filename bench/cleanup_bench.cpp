// The cleanup of inactive callers on a full house: 2000 expired callers and
// 10008 booths, the linear cleanup beside the record-by-record one on the
// same data in the same run. Both leave the same bytes; the run checks it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/unit/cleanup_reference.h"
#include "common/dates.h"
#include "data/data_cleanup.h"
#include "data/data_files.h"
#include "data/data_records.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kCallers = 2000;
constexpr int kBooths = 10008;
constexpr int kInactivityDays = 60;

struct Data {
  Bytes users, booths;
  Bytes wantUsers, wantBooths;  // what the linear cleanup left
  double linearSeconds = 0;
};

Data& TheData() {
  static Data data = [] {
    Data d;
    std::mt19937 random(1995);
    for (int i = 0; i < kCallers; ++i) {
      data::UserRecord user;
      user.Name.Set("Caller " + std::to_string(i));
      user.LastUsed = common::PackDateTime(2025, 1 + i % 12, 1 + i % 28, 20, 15, 0);
      std::array<uint8_t, data::UserRecord::kSize> bytes;
      user.Encode(bytes);
      d.users.insert(d.users.end(), bytes.begin(), bytes.end());
    }
    for (int b = 0; b < kBooths; ++b) {
      data::BoothRecord booth;
      booth.Topic.Set("Booth " + std::to_string(b));
      booth.AnswerPos[0] = -1;
      for (auto& v : booth.Voted) v = static_cast<uint8_t>(random() % 2);
      std::array<uint8_t, data::BoothRecord::kSize> bytes;
      booth.Encode(bytes);
      d.booths.insert(d.booths.end(), bytes.begin(), bytes.end());
    }
    return d;
  }();
  return data;
}

void WriteFile(const char* name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch directory, current for the whole run.
struct ScratchDir {
  ScratchDir() {
    char pattern[] = "/tmp/pollark-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    path = pattern;
    std::filesystem::current_path(path);
  }
  ~ScratchDir() {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(path);
  }
  std::filesystem::path path;
};

const int32_t kToday = common::PackedDayNumber(common::PackDateTime(2026, 3, 14));

template <typename Cleanup>
double TimedRun(Cleanup&& cleanup) {
  WriteFile("PLARK.USR", TheData().users);
  WriteFile("PLARK.DAT", TheData().booths);
  data::DataFiles files;
  data::OpenDataFiles(files);
  auto start = std::chrono::steady_clock::now();
  const uint32_t removed = cleanup(files);
  auto stop = std::chrono::steady_clock::now();
  if (removed != kCallers) std::abort();
  return std::chrono::duration<double>(stop - start).count();
}

void BM_LinearCleanup(benchmark::State& state) {
  ScratchDir dir;
  Data& data = TheData();
  double best = 1e9;
  for (auto _ : state) {
    double seconds = TimedRun([](data::DataFiles& files) {
      return data::CleanupUsersOn(files.Users, files.Booths, kInactivityDays, kToday);
    });
    state.SetIterationTime(seconds);
    best = std::min(best, seconds);
  }
  data.linearSeconds = best;
  data.wantUsers = ReadFile("PLARK.USR");
  data.wantBooths = ReadFile("PLARK.DAT");
}

void BM_RecordByRecordCleanup(benchmark::State& state) {
  ScratchDir dir;
  Data& data = TheData();
  for (auto _ : state) {
    double seconds = TimedRun([](data::DataFiles& files) {
      return cleanupref::ReferenceCleanup(files.Users, files.Booths, kInactivityDays, kToday);
    });
    state.SetIterationTime(seconds);
    if (data.linearSeconds > 0) state.counters["times_the_linear"] = seconds / data.linearSeconds;
  }
  if (!data.wantBooths.empty() &&
      (ReadFile("PLARK.USR") != data.wantUsers || ReadFile("PLARK.DAT") != data.wantBooths))
    state.SkipWithError("the two cleanups left different files");
}

BENCHMARK(BM_LinearCleanup)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordByRecordCleanup)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
