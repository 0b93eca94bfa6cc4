// Many nodes in one directory at once: callers, each on its own door process,
// vote on every booth (and on the booths the others create meanwhile), add
// "Other" answers and create a booth each, while another caller's normal end
// runs the cleanup of long-gone callers (moving everyone's Voted bytes down)
// and the setup packs the answer file under them.
//
// Afterwards, from the files alone: each booth's votes add up to what it held
// plus the votes the callers saw confirmed, every Voted byte belongs to the
// caller now at that record, every answer lies whole where AnswerPos points,
// and no caller has two records.
//
// The short form runs in CI; POLLARK_LONG_STRESS=1 runs 32 callers on 100
// booths and prints the figures.

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "node_drivers.h"

namespace harness {
namespace {

struct StressSize {
  int callers;
  int booths;
  double timeout;  // for each wait: dozens of programs share the processors
};

bool LongForm() {
  const char* flag = std::getenv("POLLARK_LONG_STRESS");
  return flag && std::string(flag) == "1";
}

StressSize Size() { return LongForm() ? StressSize{32, 100, 120} : StressSize{8, 30, 60}; }

std::string BoothTopic(int b) { return "Booth " + Three(b); }
std::string CallerLast(int c) { return "CALLER" + Two(c); }
// As the door's ProperName writes it: "Node Caller07".
std::string CallerName(int c) { return "Node Caller" + Two(c); }
std::string CreatedTopic(int c) { return "New from " + Two(c); }
std::string OwnAnswer(int c, int b) { return "Own " + Two(c) + " on " + Three(b); }

// Which booths a caller answers with "Other": original booths that allow it,
// a few callers each.
bool TakesOther(int c, int b) { return b % 2 == 1 && b % 8 == c % 8; }

using CallerLog = VisitLog;

class Stress {
 public:
  explicit Stress(StressSize size) : size_(size), logs_(static_cast<size_t>(size.callers)) {}

  // Booths with three answers and stale copies between them (packing has
  // work), votes of callers who stay and of callers long gone, who are
  // interleaved in the user file so the cleanup moves everyone after them.
  void Prepare() {
    node_.config.MaxBooths = 10008;
    node_.config.InactivityDays = 30;
    node_.config.PackPending = 1;
    const uint32_t longAgo = common::PackDateTime(1990, 1, 1, 12, 0, 0);
    std::vector<int> regulars, gone;
    for (int i = 0; i < 10; ++i) {
      gone.push_back(node_.AddUser("Old Timer " + Two(i), longAgo));
      regulars.push_back(node_.AddUser("Regular " + Two(i)));
    }
    for (int b = 1; b <= size_.booths; ++b) {
      std::vector<uint16_t> votes(3, 0);
      std::vector<int> votedBy;
      for (int i = 0; i < 10; ++i) {
        if ((i + b) % 3 == 0) {
          votedBy.push_back(regulars[i]);
          voters_[BoothTopic(b)].insert("Regular " + Two(i));
          ++votes[static_cast<size_t>(i % 3)];
        }
        if ((i + b) % 4 == 0) {
          votedBy.push_back(gone[i]);
          ++votes[static_cast<size_t>((i + 1) % 3)];
        }
      }
      node_.AddBooth(BoothTopic(b), "Question " + Three(b) + "?", {"Yes", "No", "Maybe"}, votes,
                     b % 2 == 1, votedBy);
      node_.answers += data::EncodeAnswer("stale copy " + Three(b));
      for (uint16_t v : votes) initialVotes_[BoothTopic(b)] += v;
    }
    node_.Write();
    for (int c = 0; c < size_.callers; ++c) {
      DorinfoFields f;
      f.userFirstName = "NODE";
      f.userLastName = CallerLast(c);
      node_.dir.MakeDir("drop" + Two(c));
      node_.dir.WriteDorinfo(f, "drop" + Two(c) + "/DORINFO1.DEF");
    }
    DorinfoFields cleaner;
    cleaner.userFirstName = "CLEANUP";
    cleaner.userLastName = "CALLER";
    node_.dir.MakeDir("dropcleanup");
    node_.dir.WriteDorinfo(cleaner, "dropcleanup/DORINFO1.DEF");
  }

  Program Door(const std::string& dropDir) const {
    Program p = Program::Plark({"-P" + node_.dir.Path(dropDir) + "/"});
    p.cwd = node_.dir.Work();
    p.line = LineKind::Stdio;
    p.console = ConsoleKind::None;
    return p;
  }

  // One caller: vote on all new booths, then create one, then leave.
  void RunCaller(int c) {
    VisitPlan plan;
    plan.ownAnswer = [c](const std::string& topic) {
      int b = topic.rfind("Booth ", 0) == 0 ? std::stoi(topic.substr(6)) : 0;
      return b > 0 && TakesOther(c, b) ? OwnAnswer(c, b) : std::string();
    };
    plan.choice = [c](const std::string& topic) {
      int b = topic.rfind("Booth ", 0) == 0 ? std::stoi(topic.substr(6)) : 0;
      return 1 + (c + b) % 2;
    };
    plan.createdTopic = CreatedTopic(c);
    plan.createdQuestion = "Made by " + Two(c) + "?";
    plan.onVote = [this, c] {
      if (c == 0) firstCallerVotes_.fetch_add(1);
      allVotes_.fetch_add(1);
    };
    DoorProcess door(Door("drop" + Two(c)));
    VoteCreateAndLeave(door, plan, logs_[static_cast<size_t>(c)], size_.timeout);
  }

  // A caller who only passes through: the normal end's cleanup removes the
  // callers long gone while the others are voting.
  void RunCleaner() {
    DoorProcess door(Door("dropcleanup"));
    PassThrough(door, cleanerLog_, size_.timeout);
    votesAtCleanup_ = allVotes_.load();
  }

  // The setup, started with PackPending set, leaves at once and packs.
  void RunPacker() {
    DoorProcess setup(Program::Plsetup(node_.dir));
    LeaveAndPack(setup, packerLog_, size_.timeout);
    votesAtPack_ = allVotes_.load();
  }

  void Run() {
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < size_.callers; ++c) threads.emplace_back([this, c] { RunCaller(c); });
    // Packing as soon as votes come in, the cleanup once they are well under way.
    auto waitFor = [this](int votes) {
      while (firstCallerVotes_.load() < votes && logs_[0].error.empty() &&
             logs_[0].exitCode == kStillRunning)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    std::thread packer([this, waitFor] {
      waitFor(2);
      RunPacker();
    });
    std::thread cleaner([this, waitFor] {
      waitFor(size_.booths / 4);
      RunCleaner();
    });
    for (std::thread& th : threads) th.join();
    packer.join();
    cleaner.join();
    wallSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  void Check() {
    for (int c = 0; c < size_.callers; ++c) {
      const CallerLog& log = logs_[static_cast<size_t>(c)];
      EXPECT_EQ(log.error, "") << "caller " << c;
      EXPECT_EQ(log.exitCode, 0) << "caller " << c;
      EXPECT_TRUE(log.created) << "caller " << c;
    }
    EXPECT_EQ(cleanerLog_.error, "");
    EXPECT_EQ(cleanerLog_.exitCode, 0);
    EXPECT_EQ(packerLog_.error, "");
    EXPECT_EQ(packerLog_.exitCode, 0);

    // Who confirmed what.
    std::map<std::string, int> confirmed;
    std::map<std::string, std::multiset<std::string>> others;
    for (int c = 0; c < size_.callers; ++c) {
      const CallerLog& log = logs_[static_cast<size_t>(c)];
      for (const std::string& topic : log.votes) {
        ++confirmed[topic];
        voters_[topic].insert(CallerName(c));
      }
      for (const auto& [topic, text] : log.others) others[topic].insert(text);
      // Every caller voted on every original booth.
      std::set<std::string> seen(log.votes.begin(), log.votes.end());
      EXPECT_EQ(seen.size(), log.votes.size()) << "caller " << c << " voted twice on a booth";
      for (int b = 1; b <= size_.booths; ++b)
        EXPECT_TRUE(seen.count(BoothTopic(b))) << c << " " << b;
    }

    // No caller has two records; the ones long gone are gone.
    std::vector<data::UserRecord> users = node_.ReadUsers();
    std::set<std::string> names;
    for (const data::UserRecord& u : users) {
      EXPECT_TRUE(names.insert(data::UserKey(u.Name.Text())).second)
          << "two records: " << u.Name.Text();
      EXPECT_NE(u.Name.Text().rfind("Old Timer", 0), 0u) << "not cleaned up: " << u.Name.Text();
    }
    EXPECT_EQ(users.size(), static_cast<size_t>(10 + size_.callers + 1));
    for (int c = 0; c < size_.callers; ++c)
      EXPECT_TRUE(names.count(data::UserKey(CallerName(c)))) << c;

    // Booths: the originals and one new one per caller, each topic once.
    std::vector<data::BoothRecord> booths = node_.ReadBooths();
    EXPECT_EQ(booths.size(), static_cast<size_t>(size_.booths + size_.callers));
    const std::string asw = node_.dir.ReadFile("PLARK.ASW");
    std::set<std::string> topics;
    for (const data::BoothRecord& booth : booths) {
      const std::string topic = booth.Topic.Text();
      SCOPED_TRACE(topic);
      EXPECT_TRUE(topics.insert(topic).second);
      const int n = data::AnswerCount(booth);
      // The votes add up.
      uint32_t sum = 0;
      for (int j = 0; j < n; ++j) sum += booth.VoteCount[static_cast<size_t>(j)];
      EXPECT_EQ(sum, initialVotes_[topic] + static_cast<uint32_t>(confirmed[topic]));
      // Each Voted byte belongs to the caller now at that record.
      const std::set<std::string>& voters = voters_[topic];
      for (size_t i = 0; i < booth.Voted.size(); ++i) {
        bool voted = booth.Voted[i] != 0;
        bool should = i < users.size() && voters.count(users[i].Name.Text());
        EXPECT_EQ(voted, should) << "Voted byte " << i << " ("
                                 << (i < users.size() ? users[i].Name.Text() : "no caller") << ")";
      }
      // Every answer lies whole in the answer file: the first ones as made,
      // then the callers' own, once each.
      std::vector<std::string> texts;
      for (int j = 0; j < n; ++j) {
        int32_t pos = booth.AnswerPos[static_cast<size_t>(j)];
        ASSERT_GE(pos, 0);
        ASSERT_LT(static_cast<size_t>(pos), asw.size());
        size_t len = static_cast<uint8_t>(asw[static_cast<size_t>(pos)]);
        ASSERT_LE(static_cast<size_t>(pos) + 1 + len, asw.size()) << "answer " << j + 1;
        texts.push_back(asw.substr(static_cast<size_t>(pos) + 1, len));
      }
      const bool created = topic.rfind("New from ", 0) == 0;
      std::vector<std::string> first = created ? std::vector<std::string>{"Alpha", "Beta"}
                                               : std::vector<std::string>{"Yes", "No", "Maybe"};
      ASSERT_GE(texts.size(), first.size());
      EXPECT_EQ(
          std::vector<std::string>(texts.begin(), texts.begin() + static_cast<long>(first.size())),
          first);
      EXPECT_EQ(
          std::multiset<std::string>(texts.begin() + static_cast<long>(first.size()), texts.end()),
          others[topic]);
    }
  }

  void Report() const {
    size_t votes = 0, others = 0;
    double slowest = 0;
    for (const CallerLog& log : logs_) {
      votes += log.votes.size();
      others += log.others.size();
      slowest = std::max(slowest, log.seconds);
    }
    struct rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);
    double cpu = static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
                 static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
    std::printf(
        "stress: %d callers, %d booths (+%d created), %zu votes confirmed (%zu own answers), "
        "the cleanup done after %d of them, the packing after %d; %.1f s wall, slowest caller %.1f "
        "s, %.0f votes/s, "
        "%.1f s processor time in the programs\n",
        size_.callers, size_.booths, size_.callers, votes, others, votesAtCleanup_, votesAtPack_,
        wallSeconds_, slowest, static_cast<double>(votes) / wallSeconds_, cpu);
  }

 private:
  StressSize size_;
  Node node_;
  std::vector<CallerLog> logs_;
  CallerLog cleanerLog_, packerLog_;
  std::map<std::string, uint32_t> initialVotes_;
  std::map<std::string, std::set<std::string>> voters_;  // names whose Voted byte must be set
  std::atomic<int> firstCallerVotes_{0};
  std::atomic<int> allVotes_{0};
  int votesAtCleanup_ = 0, votesAtPack_ = 0;
  double wallSeconds_ = 0;
};

TEST(Stress, ManyNodesVoteCreateCleanAndPackAtOnce) {
  Stress stress(Size());
  stress.Prepare();
  stress.Run();
  stress.Check();
  stress.Report();
}

}  // namespace
}  // namespace harness
