// The cleanup of inactive callers on a full house of 2000 callers and 10008
// booths, with 0, 1, 5, 100 and all 2000 callers expired: the linear cleanup
// beside the record-by-record reference (tests/unit/cleanup_reference.h) on
// the same data in the same run. Both leave the same bytes; the run checks
// it. Each side is run several times; the table at the end gives medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/dates.h"
#include "data/data_cleanup.h"
#include "data/data_files.h"
#include "data/data_records.h"
#include "tests/harness/temp_dir.h"
#include "tests/unit/cleanup_reference.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kCallers = 2000;
constexpr int kBooths = 10008;
constexpr int kInactivityDays = 60;
const int32_t kToday = common::PackedDayNumber(common::PackDateTime(2026, 3, 14));

// The expired callers are spread evenly over the file: caller i is expired
// when i falls in the middle of its stretch of kCallers / expired callers.
bool IsExpired(int caller, int expired) {
  if (expired == 0) return false;
  const int stretch = kCallers / expired;
  return caller % stretch == stretch / 2;
}

Bytes Users(int expired) {
  Bytes users;
  for (int i = 0; i < kCallers; ++i) {
    data::UserRecord user;
    user.Name.Set("Caller " + std::to_string(i));
    user.LastUsed = IsExpired(i, expired)
                        ? common::PackDateTime(2025, 1 + i % 12, 1 + i % 28, 20, 15, 0)
                        : common::PackDateTime(2026, 2, 1 + i % 28, 20, 15, 0);
    std::array<uint8_t, data::UserRecord::kSize> bytes;
    user.Encode(bytes);
    users.insert(users.end(), bytes.begin(), bytes.end());
  }
  return users;
}

const Bytes& Booths() {
  static const Bytes booths = [] {
    Bytes all;
    std::mt19937 random(1995);
    for (int b = 0; b < kBooths; ++b) {
      data::BoothRecord booth;
      booth.Topic.Set("Booth " + std::to_string(b));
      booth.AnswerPos[0] = -1;
      for (auto& v : booth.Voted) v = static_cast<uint8_t>(random() % 2);
      std::array<uint8_t, data::BoothRecord::kSize> bytes;
      booth.Encode(bytes);
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return all;
  }();
  return booths;
}

void WriteFile(const char* name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch directory ($TMPDIR or /tmp), current for the whole run.
struct ScratchDir {
  ScratchDir() : path(harness::MakeTempDir("pollark-bench")) {
    std::filesystem::current_path(path);
  }
  ~ScratchDir() {
    std::filesystem::current_path("/");
    std::filesystem::remove_all(path);
  }
  std::filesystem::path path;
};

// Per number of expired callers: every run's seconds, and the files the
// linear cleanup left for the reference to be checked against.
struct Side {
  std::vector<double> seconds;
};
struct Case {
  Side linear, reference;
  Bytes wantUsers, wantBooths;
};
std::map<int, Case>& Cases() {
  static std::map<int, Case> cases;
  return cases;
}

template <typename Cleanup>
double TimedRun(int expired, Cleanup&& cleanup) {
  WriteFile("PLARK.USR", Users(expired));
  WriteFile("PLARK.DAT", Booths());
  data::DataFiles files;
  data::OpenDataFiles(files);
  // On disk before the clock starts, as a door's files are long before its
  // cleanup: else the cleanup's directory sync pays for writing out the
  // 25 MB just written.
  files.Booths.Sync();
  files.Users.Sync();
  auto start = std::chrono::steady_clock::now();
  const uint32_t removed = cleanup(files);
  auto stop = std::chrono::steady_clock::now();
  if (removed != static_cast<uint32_t>(expired)) std::abort();
  return std::chrono::duration<double>(stop - start).count();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_LinearCleanup(benchmark::State& state) {
  ScratchDir dir;
  const int expired = static_cast<int>(state.range(0));
  Case& c = Cases()[expired];
  for (auto _ : state) {
    const double seconds = TimedRun(expired, [](data::DataFiles& files) {
      return data::CleanupUsersOn(files.Users, files.Booths, kInactivityDays, kToday);
    });
    state.SetIterationTime(seconds);
    c.linear.seconds.push_back(seconds);
  }
  c.wantUsers = ReadFile("PLARK.USR");
  c.wantBooths = ReadFile("PLARK.DAT");
  state.counters["median_ms"] = Median(c.linear.seconds) * 1e3;
}

void BM_RecordByRecordCleanup(benchmark::State& state) {
  ScratchDir dir;
  const int expired = static_cast<int>(state.range(0));
  Case& c = Cases()[expired];
  for (auto _ : state) {
    const double seconds = TimedRun(expired, [](data::DataFiles& files) {
      return cleanupref::ReferenceCleanup(files.Users, files.Booths, kInactivityDays, kToday);
    });
    state.SetIterationTime(seconds);
    c.reference.seconds.push_back(seconds);
    if (!c.wantBooths.empty() &&
        (ReadFile("PLARK.USR") != c.wantUsers || ReadFile("PLARK.DAT") != c.wantBooths)) {
      state.SkipWithError("the two cleanups left different files");
      return;
    }
  }
  state.counters["median_ms"] = Median(c.reference.seconds) * 1e3;
  if (!c.linear.seconds.empty())
    state.counters["times_the_linear"] = Median(c.reference.seconds) / Median(c.linear.seconds);
}

// Runs per side: the reference rewrites every booth once per expired
// caller, so its all-expired case gets fewer runs.
constexpr int kLinearRuns = 9;
constexpr int kReferenceRuns = 5;
constexpr int kReferenceRunsAllExpired = 3;

BENCHMARK(BM_LinearCleanup)
    ->UseManualTime()
    ->Iterations(kLinearRuns)
    ->Unit(benchmark::kMillisecond)
    ->Arg(0)
    ->Arg(1)
    ->Arg(5)
    ->Arg(100)
    ->Arg(2000);
BENCHMARK(BM_RecordByRecordCleanup)
    ->UseManualTime()
    ->Iterations(kReferenceRuns)
    ->Unit(benchmark::kMillisecond)
    ->Arg(0)
    ->Arg(1)
    ->Arg(5)
    ->Arg(100);
BENCHMARK(BM_RecordByRecordCleanup)
    ->UseManualTime()
    ->Iterations(kReferenceRunsAllExpired)
    ->Unit(benchmark::kMillisecond)
    ->Arg(2000);

// The medians side by side, as bench/README.md shows them.
void PrintTable() {
  std::printf("\n| expired of %d | linear, median | record by record, median | ratio |\n",
              kCallers);
  std::printf("|---:|---:|---:|---:|\n");
  for (const auto& [expired, c] : Cases()) {
    const double linear = Median(c.linear.seconds), reference = Median(c.reference.seconds);
    std::printf("| %d | %.2f ms (%zu runs) | %.2f ms (%zu runs) | %.1fx |\n", expired, linear * 1e3,
                c.linear.seconds.size(), reference * 1e3, c.reference.seconds.size(),
                linear > 0 ? reference / linear : 0.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable();
  return 0;
}
