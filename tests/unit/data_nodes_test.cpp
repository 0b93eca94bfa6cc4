// Many nodes on one directory: processes that add callers, vote on the same
// booth and run the cleanup at the same moment lose nothing.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/dates.h"
#include "data/data_cleanup.h"
#include "data/data_files.h"
#include "data/data_users.h"
#include "data/data_votes.h"
#include "door/user_limit.h"
#include "tests/unit/data_test_dir.h"

namespace {

using datatest::Append;
using datatest::Bytes;
using datatest::EncodeUser;
using datatest::MakeBooth;
using datatest::ReadFileBytes;
using datatest::UserAt;
using datatest::WriteFileBytes;

constexpr int kNodes = 32;
constexpr int kOldCallers = 40;

class SilentOutput : public door::LineOutput {
 public:
  void ClearScreen() override {}
  void ShowLine(std::string_view) override {}
};

// A node's arrival: the data files open, the caller found or added.
struct Arrival {
  explicit Arrival(int node) {
    data::OpenDataFiles(files);
    door::AdmitCaller(files.Users, caller, "Node " + std::to_string(node), clock, out);
  }
  host::ManualClock clock{host::LocalDateTime{2026, 3, 14, 10, 0, 0, 0, 6}};
  SilentOutput out;
  data::DataFiles files;
  data::Caller caller;
};

// One node's visit: arrive, vote (every fourth adds an own answer), leave;
// every eighth runs the cleanup on the way out. The exit code says how the
// vote went (0 counted).
int Visit(int node) {
  Arrival a(node);
  const data::BoothRecord seen = data::ReadBooth(a.files.Booths, 0);
  data::Vote vote =
      node % 4 == 3 ? data::AddOwnAnswer(a.files, a.caller, 0, seen, "Own " + std::to_string(node))
                    : data::CountVote(a.files, a.caller, 0, seen, node % 3 + 1);
  data::SaveUser(a.files.Users, a.caller, a.clock);
  if (node % 8 == 0) data::CleanupUsers(a.files.Users, a.files.Booths, 60, a.clock);
  return vote.Result == data::VoteResult::Counted ? 0 : 10 + static_cast<int>(vote.Result);
}

class NodesTest : public datatest::DataDir {
 protected:
  // Runs `visit` for nodes 0..count-1 in as many processes, released at the
  // same moment; each must exit with 0.
  void RunNodes(int count, int (*visit)(int node)) {
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int node = 0; node < count; ++node) {
      pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        ::close(gate[1]);
        char byte;
        (void)::read(gate[0], &byte, 1);  // all start when the gate closes
        int code = 99;
        try {
          code = visit(node);
        } catch (...) {
        }
        ::_exit(code);
      }
      children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);
    for (size_t i = 0; i < children.size(); ++i) {
      int status = 0;
      ASSERT_EQ(::waitpid(children[i], &status, 0), children[i]);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "node " << i;
    }
  }
};

int Arrive(int node) {
  Arrival arrival(node);
  return 0;
}

TEST_F(NodesTest, NodesStartingTogetherInAFreshDirectoryAllGetARecord) {
  RunNodes(kNodes, Arrive);
  Bytes userFile = ReadFileBytes("PLARK.USR");
  ASSERT_EQ(userFile.size(), kNodes * 512u);
  std::set<std::string> names;
  for (size_t r = 0; r < kNodes; ++r) names.insert(UserAt(userFile, r).Name.Text());
  EXPECT_EQ(names.size(), static_cast<size_t>(kNodes));
}

TEST_F(NodesTest, CallersAndVotesFromManyNodesAtOnceAreAllKept) {
  // Expired callers in front, so the cleanups move every new caller down.
  Bytes users;
  for (int i = 0; i < kOldCallers; ++i)
    Append(users, EncodeUser("Old " + std::to_string(i), common::PackDateTime(2025, 1, 2)));
  WriteFileBytes("PLARK.USR", users);
  {
    data::DataFiles files;
    data::OpenDataFiles(files);
    data::BoothRecord booth = MakeBooth("Weather");
    const std::vector<std::string> answers = {"Sun", "Rain", "Snow"};
    data::AddBooth(files, booth, answers);
  }

  RunNodes(kNodes, Visit);

  // Every node's caller once, no expired one left.
  Bytes userFile = ReadFileBytes("PLARK.USR");
  ASSERT_EQ(userFile.size(), kNodes * 512u);
  std::map<std::string, size_t> indexOf;
  for (size_t r = 0; r < kNodes; ++r) indexOf[UserAt(userFile, r).Name.Text()] = r;
  ASSERT_EQ(indexOf.size(), static_cast<size_t>(kNodes));

  data::DataFiles files;
  data::OpenDataFiles(files);
  data::BoothWithAnswers booth = data::ReadBoothAndAnswers(files, 0);
  std::map<std::string, int> votes;
  for (size_t j = 0; j < booth.Answers.size(); ++j)
    votes[booth.Answers[j]] = booth.Booth.VoteCount[j];
  std::map<std::string, int> want;
  for (int node = 0; node < kNodes; ++node) {
    const std::string own = "Own " + std::to_string(node);
    want[node % 4 == 3 ? own : std::vector<std::string>{"Sun", "Rain", "Snow"}[node % 3]] += 1;
    // Each caller's own byte is set where the caller's record is now.
    auto it = indexOf.find("Node " + std::to_string(node));
    ASSERT_NE(it, indexOf.end());
    EXPECT_EQ(booth.Booth.Voted[it->second], 1) << "node " << node;
  }
  EXPECT_EQ(votes, want);
  int flags = 0;
  for (uint8_t v : booth.Booth.Voted) flags += v;
  EXPECT_EQ(flags, kNodes);
}

}  // namespace
