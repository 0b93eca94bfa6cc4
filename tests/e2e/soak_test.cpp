// Programs killed at random instants on a shared node: in each round eight
// callers vote, add "Other" answers and create booths, one caller's normal
// end runs the cleanup and the setup packs, while SIGKILL, SIGTERM and
// SIGHUP go to random programs. After each round the next door start must
// work, and the files, read by their record layouts alone, must hold whole
// records, votes matching their callers' flags, whole answers of their own
// booth, every caller once and a whole PLARK.CFG; nothing a screen confirmed
// may be missing.
//
// The short form runs in CI. POLLARK_LONG_SOAK=1 runs until at least 200
// kills landed; POLLARK_SOAK_SEED repeats a run. Both print the figures and
// every kill of a round that broke something.
//
// Half the packings are killed at a random instant after the answer Y, so
// that kills land inside packing too; the next start puts the booths back
// from packing's journal. POLLARK_SOAK_KILL_PACKING=0 leaves packing alone
// in the short form.

#include <signal.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "node_check.h"
#include "node_drivers.h"

namespace harness {
namespace {

namespace L = layout;

struct SoakSize {
  int minRounds;
  int minKills;
  int booths;
  double timeout;
};

bool Flag(const char* name) {
  const char* flag = std::getenv(name);
  return flag && std::string(flag) == "1";
}
bool LongForm() { return Flag("POLLARK_LONG_SOAK"); }
bool KillPacking() {
  const char* flag = std::getenv("POLLARK_SOAK_KILL_PACKING");
  return LongForm() || !flag || std::string(flag) != "0";
}

SoakSize Size() { return LongForm() ? SoakSize{60, 200, 16, 120} : SoakSize{10, 30, 10, 60}; }

constexpr int kCallers = 8;  // slot 7 is a new caller every round

std::string BoothTopic(int b) { return "Booth " + Three(b); }
std::string CreatedTopic(int c, int round) { return "New " + Two(c) + " r" + Three(round); }
std::string OwnAnswer(int c, const std::string& topic) { return "Own " + Two(c) + " on " + topic; }

struct Kill {
  std::string who;
  int sig;
  double ms;  // since the round began
};

std::string SignalName(int sig) {
  return sig == SIGKILL ? "SIGKILL" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
}

// The programs of a round that may be killed, while they run.
class Targets {
 public:
  void Add(const std::string& who, DoorProcess* p) {
    std::lock_guard lock(mu_);
    live_.emplace_back(who, p);
  }
  void Remove(DoorProcess* p) {
    std::lock_guard lock(mu_);
    std::erase_if(live_, [p](const auto& e) { return e.second == p; });
  }
  // Signals one of them, chosen by `pick` from the count; false when none runs.
  bool SignalOne(std::mt19937& rng, int sig, const std::string& only, std::string& who) {
    std::lock_guard lock(mu_);
    std::vector<std::pair<std::string, DoorProcess*>> open;
    for (const auto& e : live_)
      if (!e.second->Exited() && (only.empty() || e.first == only)) open.push_back(e);
    if (open.empty()) return false;
    auto& chosen = open[std::uniform_int_distribution<size_t>(0, open.size() - 1)(rng)];
    chosen.second->Signal(sig);
    who = chosen.first;
    return true;
  }

 private:
  std::mutex mu_;
  std::vector<std::pair<std::string, DoorProcess*>> live_;
};

class Soak {
 public:
  explicit Soak(SoakSize size, unsigned seed) : size_(size), rng_(seed) {}

  // A fresh node: booths with votes of the regulars, callers long gone
  // (who never voted) between them for the cleanup to remove.
  void Prepare() {
    dir_ = std::make_unique<TempDir>();
    expected_ = {};
    std::string cfg(L::kConfigSize, '\0');
    const uint8_t colours[19] = {9, 15, 11, 3, 9, 1, 15, 9, 1, 11, 15, 7, 11, 9, 15, 1, 11, 15, 1};
    for (size_t k = 0; k < 19; ++k) cfg[k] = static_cast<char>(colours[k]);
    for (size_t k = 70; k < L::kConfigSize; ++k)
      cfg[k] = static_cast<char>(k * 7);  // passed through untouched
    L::Put16(cfg, 63, 10008);
    cfg[65] = 12;
    cfg[L::kPackPendingAt] = 1;
    cfg[67] = 30;
    expected_.configPlain = cfg;
    dir_->WriteFile("PLARK.CFG", L::Scramble(cfg));

    std::string usr;
    std::vector<size_t> regulars;
    for (int i = 0; i < 6; ++i) {
      usr += L::UserBytes("Old Timer " + Two(i), L::PackedDate(1990, 1, 1));
      regulars.push_back(usr.size() / L::kUserSize);
      usr += L::UserBytes("Regular " + Two(i), L::PackedToday());
    }
    std::string dat, asw;
    for (int b = 1; b <= size_.booths; ++b) {
      std::vector<int32_t> pos;
      for (const char* text : {"Yes", "No", "Maybe"}) {
        pos.push_back(static_cast<int32_t>(asw.size()));
        asw += static_cast<char>(std::string(text).size());
        asw += text;
      }
      asw += "\x0Bstale copy " + std::string(1, static_cast<char>('A' + b % 26));
      std::vector<uint16_t> votes(3, 0);
      std::vector<size_t> votedBy;
      for (size_t i = 0; i < regulars.size(); ++i)
        if ((i + static_cast<size_t>(b)) % 3 == 0) {
          votedBy.push_back(regulars[i]);
          ++votes[i % 3];
        }
      dat += L::BoothBytes(BoothTopic(b), "Question " + Three(b) + "?", "Anna Smith", pos, votes,
                           b % 2 == 1, votedBy);
      expected_.firstAnswers[BoothTopic(b)] = {"Yes", "No", "Maybe"};
    }
    dir_->WriteFile("PLARK.DAT", dat);
    dir_->WriteFile("PLARK.ASW", asw);
    dir_->WriteFile("PLARK.USR", usr);
    expected_.ownAnswerFits = [](const std::string& topic, const std::string& text) {
      return text.size() > 10 && text.rfind("Own ", 0) == 0 && text.substr(6) == " on " + topic;
    };
    for (int c = 0; c < kCallers; ++c) dir_->MakeDir("drop" + Two(c));
    for (const char* who : {"cleanup", "check"}) dir_->MakeDir(std::string("drop") + who);
    Drop("dropcleanup", "CLEANUP", "CALLER");
    Drop("dropcheck", "CHECK", "DOOR");
    for (int c = 0; c + 1 < kCallers; ++c) Drop("drop" + Two(c), "NODE", "CALLER" + Two(c));
    nodeRounds_ = 0;
  }

  void Drop(const std::string& sub, const std::string& first, const std::string& last) {
    DorinfoFields f;
    f.userFirstName = first;
    f.userLastName = last;
    dir_->WriteDorinfo(f, sub + "/DORINFO1.DEF");
  }
  // The door's ProperName of the drop file's names.
  static std::string Proper(const std::string& first, const std::string& last) {
    auto proper = [](std::string w) {
      for (size_t i = 1; i < w.size(); ++i)
        if (w[i] >= 'A' && w[i] <= 'Z') w[i] = static_cast<char>(w[i] - 'A' + 'a');
      return w;
    };
    return proper(first) + " " + proper(last);
  }

  // Between rounds, with every program gone: packing pending again, stale
  // answers for it to drop and callers long gone at the front of the user
  // file, so the cleanup moves every caller's flags down.
  void Refill() {
    std::string cfg = expected_.configPlain;
    cfg[L::kPackPendingAt] = 1;
    dir_->WriteFile("PLARK.CFG", L::Scramble(cfg));
    dir_->WriteFile("PLARK.ASW", dir_->ReadFile("PLARK.ASW") + "\x0Bstale again");
    constexpr size_t kGone = 2;
    std::string usr;
    for (size_t i = 0; i < kGone; ++i)
      usr += L::UserBytes("Drifter " + Three(round_) + " " + std::to_string(i),
                          L::PackedDate(1991, 2, 3));
    dir_->WriteFile("PLARK.USR", usr + dir_->ReadFile("PLARK.USR"));
    std::string dat = dir_->ReadFile("PLARK.DAT");
    for (size_t at = 0; at + L::kBoothSize <= dat.size(); at += L::kBoothSize) {
      std::string voted = dat.substr(at + L::kVotedAt, L::kVotedSlots);
      dat.replace(at + L::kVotedAt, L::kVotedSlots,
                  std::string(kGone, '\0') + voted.substr(0, L::kVotedSlots - kGone));
    }
    dir_->WriteFile("PLARK.DAT", dat);
  }

  Program Door(const std::string& drop) const {
    Program p = Program::Plark({"-P" + dir_->Path(drop) + "/"});
    p.cwd = dir_->Work();
    p.line = LineKind::Stdio;
    p.console = ConsoleKind::None;
    return p;
  }

  void RunCaller(int c, VisitLog& log, size_t seed) {
    std::string drop = "drop" + Two(c);
    if (c == kCallers - 1) Drop(drop, "NEW", "COMER" + Three(round_));
    VisitPlan plan;
    plan.ownAnswer = [c, seed](const std::string& topic) {
      return (std::hash<std::string>()(topic) + seed + static_cast<size_t>(c)) % 4 == 0
                 ? OwnAnswer(c, topic)
                 : std::string();
    };
    plan.choice = [c](const std::string& topic) {
      return 1 + static_cast<int>((topic.size() + static_cast<size_t>(c)) % 2);
    };
    plan.createdTopic = CreatedTopic(c, round_);
    plan.createdQuestion = "Made by " + Two(c) + "?";
    DoorProcess door(Door(drop));
    door.MayVanish();
    targets_.Add("caller " + Two(c), &door);
    VoteCreateAndLeave(door, plan, log, size_.timeout);
    targets_.Remove(&door);
  }

  void RunCleaner(VisitLog& log) {
    DoorProcess door(Door("dropcleanup"));
    door.MayVanish();
    targets_.Add("cleanup", &door);
    PassThrough(door, log, size_.timeout);
    targets_.Remove(&door);
  }

  // With KillPacking (the default), half the packings are killed at a random instant after Y, so
  // that the kills land inside the packing itself and not only around it.
  void RunPacker(VisitLog& log, unsigned draw) {
    DoorProcess setup(Program::Plsetup(*dir_));
    setup.MayVanish();
    targets_.Add("setup", &setup);
    const bool killPacking = KillPacking();
    auto answering = [&] {
      if (!killPacking) targets_.Remove(&setup);
    };
    LeaveAndPack(
        setup, log, size_.timeout,
        [&] {
          if (!killPacking || draw % 2 == 0) return;
          std::this_thread::sleep_for(std::chrono::microseconds(draw % 4000));
          int sig = kSignals[(draw / 4000) % 3];
          std::string who;
          auto at = std::chrono::steady_clock::now();
          if (targets_.SignalOne(focusRng_, sig, "setup", who)) Landed(who + " packing", sig, at);
        },
        answering);
    targets_.Remove(&setup);
  }

  void Landed(const std::string& who, int sig, std::chrono::steady_clock::time_point at) {
    std::lock_guard lock(killsMu_);
    roundKills_.push_back(
        {who, sig, std::chrono::duration<double, std::milli>(at - roundStart_).count()});
  }

  // One round; false when it broke an invariant.
  bool Round() {
    if (nodeRounds_++ > 0) Refill();
    roundKills_.clear();
    roundStart_ = std::chrono::steady_clock::now();
    std::vector<VisitLog> logs(kCallers);
    VisitLog cleanerLog, packerLog;
    std::mutex doneMu;
    std::condition_variable doneCv;
    int running = kCallers + 2;
    auto finished = [&] {
      std::lock_guard lock(doneMu);
      --running;
      doneCv.notify_all();
    };
    const unsigned packDraw = rng_();
    const size_t answerSeed = rng_();
    for (int c = 0; c < kCallers; ++c)
      expected_.firstAnswers[CreatedTopic(c, round_)] = {"Alpha", "Beta"};
    std::vector<std::thread> threads;
    for (int c = 0; c < kCallers; ++c)
      threads.emplace_back([&, c] {
        RunCaller(c, logs[static_cast<size_t>(c)], answerSeed);
        finished();
      });
    threads.emplace_back([&] {
      RunPacker(packerLog, packDraw);
      finished();
    });
    threads.emplace_back([&] {
      RunCleaner(cleanerLog);
      finished();
    });
    // The killer: random gaps, random programs, random signals.
    std::uniform_int_distribution<int> gap(2, 60);
    std::unique_lock lock(doneMu);
    while (!doneCv.wait_for(lock, std::chrono::milliseconds(gap(rng_)),
                            [&] { return running == 0; })) {
      int sig = kSignals[std::uniform_int_distribution<int>(0, 2)(rng_)];
      std::string who;
      auto at = std::chrono::steady_clock::now();
      if (targets_.SignalOne(rng_, sig, "", who)) Landed(who, sig, at);
    }
    lock.unlock();
    for (std::thread& th : threads) th.join();

    for (int c = 0; c < kCallers; ++c) {
      const VisitLog& log = logs[static_cast<size_t>(c)];
      std::string key = L::UpperKey(c == kCallers - 1 ? Proper("NEW", "COMER" + Three(round_))
                                                      : Proper("NODE", "CALLER" + Two(c)));
      for (const std::string& t : log.votes) expected_.confirmedVotes[key].insert(t);
      for (const auto& o : log.others) expected_.confirmedOthers[key].insert(o);
      votes_ += log.votes.size();
      others_ += log.others.size();
      created_ += log.created ? 1 : 0;
      completed_ += log.exitCode == 0 ? 1 : 0;
    }
    packs_ += packerLog.exitCode == 0 ? 1 : 0;
    cleanups_ += cleanerLog.exitCode == 0 ? 1 : 0;
    kills_ += static_cast<int>(roundKills_.size());
    for (const Kill& k : roundKills_) ++bySignal_[k.sig];
    ++rounds_;

    // The next start is where a program finishes what a killed one left:
    // it must work, and the files must be sound after it.
    std::vector<std::string> bad;
    {
      VisitLog log;
      DoorProcess door(Door("dropcheck"));
      PassThrough(door, log, size_.timeout);
      if (log.exitCode != 0)
        bad.push_back("the next door start: exit " + std::to_string(log.exitCode) + " " +
                      log.error);
    }
    for (const std::string& name : dir_->List())
      if (name != "PLARK.CFG" && name != "PLARK.DAT" && name != "PLARK.ASW" &&
          name != "PLARK.USR" && name.rfind("drop", 0) != 0)
        ++leftovers_[name];
    std::vector<std::string> files = L::CheckNode(
        dir_->ReadFile("PLARK.DAT"), dir_->ReadFile("PLARK.ASW"), dir_->ReadFile("PLARK.USR"),
        dir_->ReadFile("PLARK.CFG"), dir_->Exists("PLARK.CFG"), expected_);
    bad.insert(bad.end(), files.begin(), files.end());
    if (bad.empty()) return true;

    ++badRounds_;
    violations_ += static_cast<int>(bad.size());
    std::string report = "round " + std::to_string(rounds_) + " (round " +
                         std::to_string(nodeRounds_) + " on node " + dir_->Work() + ") broke:\n";
    for (const std::string& b : bad) report += "  " + b + "\n";
    report += "  its kills:";
    for (const Kill& k : roundKills_) {
      char line[96];
      std::snprintf(line, sizeof line, " %s %s at %.1f ms;", SignalName(k.sig).c_str(),
                    k.who.c_str(), k.ms);
      report += line;
    }
    ADD_FAILURE() << report;
    dir_->Keep();
    return false;
  }

  void Run() {
    Prepare();
    auto start = std::chrono::steady_clock::now();
    while (rounds_ < size_.minRounds || kills_ < size_.minKills) {
      round_ = rounds_ + 1;
      if (!Round()) Prepare();  // a broken node is kept for a look; go on on a fresh one
    }
    wall_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  void Report() const {
    std::string left;
    for (const auto& [name, n] : leftovers_)
      left += " " + name + " after " + std::to_string(n) + " rounds;";
    std::printf(
        "soak: %d rounds, %d kills (%d SIGKILL, %d SIGTERM, %d SIGHUP), %d violations in %d "
        "rounds; "
        "%zu votes and %zu own answers confirmed, %d booths created, %d of %d visits ended "
        "normally, "
        "%d packings and %d cleanups completed; %.1f s; files left beside the data files:%s\n",
        rounds_, kills_, At(SIGKILL), At(SIGTERM), At(SIGHUP), violations_, badRounds_, votes_,
        others_, created_, completed_, rounds_ * kCallers, packs_, cleanups_, wall_,
        left.empty() ? " none" : left.c_str());
  }
  int At(int sig) const {
    auto it = bySignal_.find(sig);
    return it == bySignal_.end() ? 0 : it->second;
  }

 private:
  static constexpr int kSignals[3] = {SIGKILL, SIGTERM, SIGHUP};
  SoakSize size_;
  std::mt19937 rng_;
  std::mt19937 focusRng_{1};
  std::unique_ptr<TempDir> dir_;
  L::Expected expected_;
  Targets targets_;
  std::mutex killsMu_;
  std::vector<Kill> roundKills_;
  std::chrono::steady_clock::time_point roundStart_;
  int round_ = 0, nodeRounds_ = 0, rounds_ = 0, kills_ = 0, violations_ = 0, badRounds_ = 0;
  int created_ = 0, completed_ = 0, packs_ = 0, cleanups_ = 0;
  size_t votes_ = 0, others_ = 0;
  std::map<int, int> bySignal_;
  std::map<std::string, int> leftovers_;
  double wall_ = 0;
};

TEST(Soak, KilledAtRandomTheFilesStaySoundAndTheNextStartWorks) {
  const char* given = std::getenv("POLLARK_SOAK_SEED");
  unsigned seed =
      given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device()();
  std::printf("soak seed %u\n", seed);
  Soak soak(Size(), seed);
  soak.Run();
  soak.Report();
}

}  // namespace
}  // namespace harness
