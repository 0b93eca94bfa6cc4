// The real programs under a caller's pty, measured from outside: the echo of
// a keystroke, the processor an idle key wait costs, the write() calls of a
// full screen, and the door's peak memory on a small and on a full house.
// See bench/README.md for how to run it and what it showed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/e2e/door_e2e.h"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kPlark = std::string(POLLARK_BIN_DIR) + "/plark";
const std::string kProbe = std::string(POLLARK_BIN_DIR) + "/kit_probe";
const std::string kTime = "/usr/bin/time";

bool Executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Skips the benchmark when a program it runs has not been built.
bool Have(benchmark::State& state, const std::string& path) {
  if (Executable(path)) return true;
  state.SkipWithError((path + " is missing: build it first").c_str());
  return false;
}

// A failed wait skips the benchmark; the screens go to stderr.
bool Ok(benchmark::State& state, const ::testing::AssertionResult& result) {
  if (result) return true;
  std::cerr << result.message() << "\n";
  state.SkipWithError("the program did not show what was waited for (screens on stderr)");
  return false;
}

// A number from /proc/<pid>/status ("VmHWM:", "voluntary_ctxt_switches:").
long StatusValue(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

// Processor time of every thread of `pid`, in seconds, to the nanosecond
// (/proc/<pid>/task/*/schedstat; the clock-tick figures of /proc/<pid>/stat
// are too coarse for a door that should use almost nothing). -1 when the
// kernel keeps no schedstat.
double CpuSecondsExact(pid_t pid) {
  double sum = 0;
  bool any = false;
  std::error_code error;
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream in(task.path() / "schedstat");
    long long nanoseconds = 0;
    if (in >> nanoseconds) {
      sum += static_cast<double>(nanoseconds) / 1e9;
      any = true;
    }
  }
  return any ? sum : -1;
}

// The process whose parent is `parent` (the door under /usr/bin/time).
pid_t ChildOf(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    char state = 0;
    long ppid = 0;
    if (fields >> state >> ppid && ppid == parent)
      return static_cast<pid_t>(std::atol(name.c_str()));
  }
  return -1;
}

// A booth or answer number as the lists show it: at least two digits.
std::string Numbered(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  size_t at = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

Program Probe(const TempDir& dir, ConsoleKind console) {
  Program p = Program::Plark(dir, {dir.DropPathArg()});
  p.binary = kProbe;
  p.console = console;
  return p;
}

// ---- Keystroke to echo ----------------------------------------------------
// Each sample: the time from write() of one key on the pty master to its
// echo in the harness's byte log. Keys alternate between a letter and a
// backspace, so the field never fills. The harness's own
// share (pump thread waking from poll, libvterm, a condition variable) is
// the cat baseline.

enum class EchoTarget { Cat, Probe, Plark };

void BM_KeystrokeEcho(benchmark::State& state, EchoTarget target) {
  Node node;
  Program p;
  switch (target) {
    case EchoTarget::Cat:
      p = Program::Shell("exec cat");
      p.rawPtys = true;
      p.clockFile = false;
      break;
    case EchoTarget::Probe:
      if (!Have(state, kProbe)) return;
      node.dir.WriteDorinfo({});
      p = Probe(node.dir, ConsoleKind::Device);
      break;
    case EchoTarget::Plark:
      if (!Have(state, kPlark)) return;
      p = node.Door();
      break;
  }
  DoorProcess door(p);
  Side& caller = door.Caller();
  if (target == EchoTarget::Probe) {
    if (!Ok(state, caller.WaitForText("Command: ", 1, 22))) return;
    caller.Send("l");
    if (!Ok(state, caller.WaitForTextAnywhere("Text: "))) return;
  } else if (target == EchoTarget::Plark) {
    if (!Ok(state, ToMainMenu(door))) return;
    caller.Send("22");  // down twice: Enter New Topic
    if (!Ok(state, WaitForItem(caller, 3))) return;
    caller.Send("\r");
    if (!Ok(state, caller.WaitForText("[Enter Topic]", 34, 6))) return;
  }
  if (target != EchoTarget::Cat && !Ok(state, caller.WaitForQuiet(0.2))) return;

  std::vector<double> micros;
  micros.reserve(static_cast<size_t>(state.max_iterations));
  bool letter = true;
  for (auto _ : state) {
    const std::string_view key = letter ? "a" : "\b";
    // cat hands back the byte itself; the line editors rub out with "\b \b".
    const std::string_view echo = letter ? "a" : target == EchoTarget::Cat ? "\b" : "\b \b";
    letter = !letter;
    size_t since = caller.RawSize();
    auto start = Clock::now();
    caller.SendRaw(key);
    auto seen = caller.WaitForRaw(echo, since, 5.0);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!Ok(state, seen)) break;
    state.SetIterationTime(seconds);
    micros.push_back(seconds * 1e6);
  }
  if (micros.empty()) return;
  state.counters["median_us"] = Percentile(micros, 0.5);
  state.counters["p99_us"] = Percentile(micros, 0.99);
  state.counters["max_us"] = Percentile(micros, 1.0);
}
BENCHMARK_CAPTURE(BM_KeystrokeEcho, cat_baseline, EchoTarget::Cat)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KeystrokeEcho, kit_probe_input_line, EchoTarget::Probe)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_KeystrokeEcho, plark_topic_field, EchoTarget::Plark)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// ---- Idle key wait ----------------------------------------------------------
// The door at its main menu for 10 s of real time: processor seconds used
// and how often it woke (voluntary context switches).

constexpr double kIdleSeconds = 10.0;

void BM_IdleKeyWait(benchmark::State& state, ConsoleKind console) {
  if (!Have(state, kPlark)) return;
  Node node;
  Program p = node.Door();
  p.console = console;
  DoorProcess door(p);
  if (!Ok(state, ToMainMenu(door)) || !Ok(state, Settled(door))) return;
  const bool exact = CpuSecondsExact(door.Pid()) >= 0;
  auto cpuNow = [&] { return exact ? CpuSecondsExact(door.Pid()) : door.CpuSeconds(); };
  for (auto _ : state) {
    double cpuBefore = cpuNow();
    long wakesBefore = StatusValue(door.Pid(), "voluntary_ctxt_switches:");
    std::this_thread::sleep_for(std::chrono::duration<double>(kIdleSeconds));
    double cpu = cpuNow() - cpuBefore;
    long wakes = StatusValue(door.Pid(), "voluntary_ctxt_switches:") - wakesBefore;
    state.counters["cpu_ms"] = cpu * 1e3;
    state.counters["cpu_pct_of_core"] = cpu / kIdleSeconds * 100;
    state.counters["wakeups_per_s"] = static_cast<double>(wakes) / kIdleSeconds;
  }
  if (door.Exited()) state.SkipWithError("the door ended while it should have waited");
}
BENCHMARK_CAPTURE(BM_IdleKeyWait, plark_menu_sysop_console, ConsoleKind::Device)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_IdleKeyWait, plark_menu_headless, ConsoleKind::None)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// ---- write() calls for a full screen --------------------------------------
// syscw of /proc/<pid>/io (every write-type call: the caller's line, the
// sysop's console, files) from the key that asks for the screen until both
// terminals fall quiet. Headless, every write is the caller's. The time is
// from the key to the whole screen on the caller's terminal.

enum class Screen { ProbeFill, PlarkMenu, PlarkResults };

// 64 answers with votes: the results screen fills rows 1-23.
data::BoothRecord& AddFullBooth(Node& node, const std::string& topic,
                                const std::vector<int>& votedBy) {
  std::vector<std::string> texts;
  std::vector<uint16_t> votes;
  for (int j = 1; j <= data::kAnswerSlots; ++j) {
    texts.push_back("Answer " + std::to_string(j) + " of " + topic +
                    ", long enough to be a real one");
    votes.push_back(static_cast<uint16_t>(j * 7 % 23));
  }
  return node.AddBooth(topic, "Which one of the sixty-four?", texts, votes, false, votedBy);
}

void BM_ScreenWrites(benchmark::State& state, Screen screen, ConsoleKind console) {
  if (!Have(state, screen == Screen::ProbeFill ? kProbe : kPlark)) return;
  Node node;
  Program p;
  if (screen == Screen::ProbeFill) {
    node.dir.WriteDorinfo({});
    p = Probe(node.dir, console);
  } else {
    node.config.MaxAnswers = data::kAnswerSlots;
    const int john = node.AddUser("John Smith");
    AddFullBooth(node, "Full", {john});
    p = node.Door();
    p.console = console;
  }
  DoorProcess door(p);
  Side& caller = door.Caller();
  // The screen before: the key that asks for the next one is all that is left.
  std::string key;
  if (screen == Screen::ProbeFill) {
    if (!Ok(state, caller.WaitForText("Command: ", 1, 22))) return;
    key = "f";
  } else {
    if (!Ok(state, caller.WaitForText("press [enter] to continue", 29, 18))) return;
    key = "\r";
    if (screen == Screen::PlarkResults) {
      if (!Ok(state, ToMainMenu(door))) return;
      caller.Send("2\r");
      if (!Ok(state, caller.WaitForText("Select: ", 4, 21))) return;
      key = "1\r";
    }
  }
  auto quiet = [&]() -> ::testing::AssertionResult {
    auto r = caller.WaitForQuiet(0.3);
    if (!r || console == ConsoleKind::None) return r;
    return door.Console().WaitForQuiet(0.3);
  };
  if (!Ok(state, quiet())) return;
  for (auto _ : state) {
    long writesBefore = door.WriteCalls();
    size_t bytesBefore = caller.RawSize();
    if (writesBefore < 0) {
      state.SkipWithError("/proc/<pid>/io cannot be read here");
      break;
    }
    auto start = Clock::now();
    caller.Send(key);
    ::testing::AssertionResult shown =
        screen == Screen::ProbeFill   ? caller.WaitForText(std::string(79, 'W'), 1, 23)
        : screen == Screen::PlarkMenu ? WaitForItem(caller, 1)
                                      : caller.WaitForText("enter", 73, 21);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!Ok(state, shown) || !Ok(state, quiet())) break;
    state.counters["write_calls"] = static_cast<double>(door.WriteCalls() - writesBefore);
    state.counters["caller_bytes"] = static_cast<double>(caller.RawSize() - bytesBefore);
  }
}
BENCHMARK_CAPTURE(BM_ScreenWrites, kit_probe_fill_headless, Screen::ProbeFill, ConsoleKind::None)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenWrites, kit_probe_fill_sysop_console, Screen::ProbeFill,
                  ConsoleKind::Device)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenWrites, plark_main_menu_headless, Screen::PlarkMenu, ConsoleKind::None)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenWrites, plark_main_menu_sysop_console, Screen::PlarkMenu,
                  ConsoleKind::Device)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenWrites, plark_results_headless, Screen::PlarkResults, ConsoleKind::None)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ScreenWrites, plark_results_sysop_console, Screen::PlarkResults,
                  ConsoleKind::Device)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- Peak memory ------------------------------------------------------------
// The door on a node of range(0) booths and range(1) callers, the caller the
// last of them, who has voted on all booths but the last three. Booth 1 and
// every 97th hold 64 answers. The walk: the vote list (a pass over every
// booth), the results list, booth 1's results page by page, back to the
// menu, Return to BBS (the cleanup reads every caller and booth). Peak RSS
// at the end of the walk (VmHWM) and over the whole run including the
// cleanup (ru_maxrss, from /usr/bin/time).

void FillNode(Node& node, int booths, int callers) {
  node.config.MaxBooths = static_cast<int16_t>(std::min(booths + 10, 32767));
  node.config.MaxAnswers = data::kAnswerSlots;
  for (int u = 0; u + 1 < callers; ++u) {
    char name[32];
    std::snprintf(name, sizeof name, "Caller %04d", u + 1);
    node.AddUser(name);
  }
  const int john = node.AddUser("John Smith");
  for (int b = 0; b < booths; ++b) {
    const std::string topic = "Topic " + std::to_string(b + 1);
    std::vector<int> votedBy;
    if (b < booths - 3) votedBy = {john, b % john};
    if (b % 97 == 0) {
      AddFullBooth(node, topic, votedBy);
    } else {
      node.AddBooth(topic, "Question of " + topic + "?", {"Yes", "No", "Maybe", "Never", "Always"},
                    {3, 1, 4, 1, 5}, b % 2 == 0, votedBy);
    }
  }
}

// The cursor in the list's "Select: " field; while the list is drawn the
// prompt line may still hold the last screen's "Select: ".
bool InListSelect(const VTerminal& t) {
  return t.HasTextAt("Select: ", 4, 21) && t.Cursor() == Position{12, 21};
}

// On a booth list (not the results screen, which ends with a "Select: "
// of its own), past "More? (Y/n)" and "Vote on all new topics?" to the
// list's "Select: ".
::testing::AssertionResult ToSelect(Side& caller) {
  constexpr std::string_view kMore = "More? (Y/n)", kAllNew = "Vote on all new topics? (Y/n)";
  for (;;) {
    auto prompt = caller.WaitUntil(
        [&](const VTerminal& t) {
          return t.Row(6).find("Available Topics:") != std::string::npos &&
                 (t.HasTextAt(kMore, 4, 21) || t.HasTextAt(kAllNew, 4, 21) || InListSelect(t));
        },
        "a booth list's prompt", 60);
    if (!prompt) return prompt;
    for (std::string_view question : {kMore, kAllNew}) {
      if (!caller.Screen().HasTextAt(question, 4, 21)) continue;
      caller.Send("n");
      auto answered =
          caller.WaitUntil([&](const VTerminal& t) { return !t.HasTextAt(question, 4, 21); },
                           "the question answered", 60);
      if (!answered) return answered;
    }
    if (InListSelect(caller.Screen())) return ::testing::AssertionSuccess();
  }
}

::testing::AssertionResult Walk(DoorProcess& door, int booths) {
  Side& caller = door.Caller();
  auto r = ToMainMenu(door);
  if (!r) return r;
  // Vote on Existing Topics: the three not voted on, nothing chosen.
  caller.Send("\r");
  if (!(r = caller.WaitForText("Voting", 37, 5))) return r;
  if (!(r = ToSelect(caller))) return r;
  if (!(r = caller.WaitForTextAnywhere("] Topic " + std::to_string(booths)))) return r;
  caller.Send("\r");
  if (!(r = WaitForItem(caller, 1))) return r;
  // View Vote Results: booth 1, its 64 answers eleven a page.
  caller.Send("2");
  if (!(r = WaitForItem(caller, 2))) return r;
  caller.Send("\r");
  if (!(r = caller.WaitForText("View Results", 34, 5))) return r;
  if (!(r = ToSelect(caller))) return r;
  caller.Send("1\r");
  for (int first = 1; first <= data::kAnswerSlots; first += 11) {
    if (!(r = caller.WaitForText("[" + Numbered(first) + "] Answer", 1, 9))) return r;
    if (!(r = caller.WaitForText("enter", 73, 21))) return r;
    caller.Send("\r");
  }
  if (!(r = ToSelect(caller))) return r;
  if (!(r = Settled(door))) return r;
  caller.Send("\r");
  return WaitForItem(caller, 2);
}

void BM_PeakMemory(benchmark::State& state) {
  if (!Have(state, kPlark)) return;
  const int booths = static_cast<int>(state.range(0));
  const int callers = static_cast<int>(state.range(1));
  Node node;
  FillNode(node, booths, callers);
  Program p = node.Door();
  const bool timed = Executable(kTime);
  if (timed) {
    p.args.insert(p.args.begin(), {"-f", "PEAK_RSS_KB %M", p.binary});
    p.binary = kTime;
  }
  for (auto _ : state) {
    DoorProcess door(p);
    if (!Ok(state, door.Caller().WaitForText("press [enter] to continue", 29, 18))) break;
    const pid_t pid = timed ? ChildOf(door.Pid()) : door.Pid();
    long atTitle = StatusValue(pid, "VmHWM:");
    if (!Ok(state, Walk(door, booths))) break;
    state.counters["VmHWM_title_kB"] = static_cast<double>(atTitle);
    state.counters["VmHWM_walked_kB"] = static_cast<double>(StatusValue(pid, "VmHWM:"));
    state.counters["RssAnon_walked_kB"] = static_cast<double>(StatusValue(pid, "RssAnon:"));
    door.Caller().Send("22");
    if (!Ok(state, WaitForItem(door.Caller(), 4))) break;
    door.Caller().Send("\r");
    if (door.WaitForExit(120) != 0) {
      state.SkipWithError("the door did not end with exit code 0");
      break;
    }
    if (timed) {
      const std::string err = door.Stderr().Raw();
      auto at = err.rfind("PEAK_RSS_KB ");
      if (at != std::string::npos)
        state.counters["maxrss_whole_run_kB"] = std::atof(err.c_str() + at + 12);
    }
  }
  state.counters["data_MB"] =
      static_cast<double>(std::filesystem::file_size(node.dir.Path("PLARK.DAT")) +
                          std::filesystem::file_size(node.dir.Path("PLARK.ASW")) +
                          std::filesystem::file_size(node.dir.Path("PLARK.USR"))) /
      1e6;
}
BENCHMARK(BM_PeakMemory)
    ->Args({8, 3})
    ->Args({1000, 200})
    ->Args({10008, 2000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace harness

BENCHMARK_MAIN();
