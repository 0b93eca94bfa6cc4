// Every write of the data files that a full disk cuts short leaves the file
// as it was before that write, on a real short write: a file-size limit in a
// child process (SIGXFSZ ignored, so write() returns EFBIG after what fits),
// and a tiny tmpfs filled up where this process may mount one. Afterwards
// the files open as the door opens them and read whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/dates.h"
#include "data/config_record.h"
#include "data/data_cleanup.h"
#include "data/data_files.h"
#include "data/data_pack.h"
#include "data/data_users.h"
#include "data/data_votes.h"
#include "data_test_dir.h"
#include "host/clock.h"
#include "host/dos_file.h"

namespace {

using datatest::Bytes;
using datatest::ReadFileBytes;
using datatest::WriteFileBytes;

const std::vector<std::string> kFiles = {"PLARK.DAT", "PLARK.ASW", "PLARK.USR", "PLARK.CFG"};
const std::vector<std::string> kLeftovers = {"PLARK.A$W", "PLARK.PK$", "PLARK.CF$", "PLARK.CL$",
                                             "PLARK.DL$"};

struct Case {
  const char* name;
  // Where the limit lies past the size of `file` now, in bytes.
  const char* file;
  uint64_t slack;
  std::function<void()> run;
};

data::DataFiles Open() {
  data::DataFiles files;
  data::OpenDataFiles(files);
  return files;
}

data::Caller CallerNamed(const std::string& name) {
  data::Caller caller;
  caller.User.Name.Set(name);
  return caller;
}

constexpr size_t kAnswerFileSize = 4090;

// Three booths, eight callers (one long gone), a configuration.
void MakeNode() {
  Bytes answers;
  std::vector<int32_t> lunch, pets;
  for (const char* text : {"Soup", "Rice", "Stew"}) {
    lunch.push_back(static_cast<int32_t>(answers.size()));
    answers.push_back(static_cast<uint8_t>(std::strlen(text)));
    answers.insert(answers.end(), text, text + std::strlen(text));
  }
  answers.insert(answers.end(), {3, 'O', 'l', 'd'});  // replaced: packing drops it
  for (const char* text : {"Cat", "Dog"}) {
    pets.push_back(static_cast<int32_t>(answers.size()));
    answers.push_back(static_cast<uint8_t>(std::strlen(text)));
    answers.insert(answers.end(), text, text + std::strlen(text));
  }
  // Answers replaced long ago, so that the file ends 6 bytes short of a
  // whole page: a tmpfs page holds no more of the next answer.
  while (answers.size() + 256 <= kAnswerFileSize) answers.insert(answers.end(), 256, 255);
  answers.push_back(static_cast<uint8_t>(kAnswerFileSize - answers.size() - 1));
  answers.resize(kAnswerFileSize, 'z');
  WriteFileBytes("PLARK.ASW", answers);
  // Three booths end 512 bytes into a page, eight callers on a page's end.
  data::BoothRecord a = datatest::MakeBooth("Lunch", lunch), b = datatest::MakeBooth("Pets", pets);
  a.VoteCount[0] = 1;
  a.Voted[0] = 1;
  Bytes booths = datatest::EncodeBooth(a);
  datatest::Append(booths, datatest::EncodeBooth(b));
  datatest::Append(booths, datatest::EncodeBooth(datatest::MakeBooth("Games")));
  WriteFileBytes("PLARK.DAT", booths);
  Bytes users = datatest::EncodeUser("Anna Smith", common::PackDateTime(2026, 12, 1));
  datatest::Append(users, datatest::EncodeUser("Old Timer", common::PackDateTime(1990, 1, 1)));
  datatest::Append(users, datatest::EncodeUser("Bob Jones", common::PackDateTime(2026, 12, 1)));
  for (int i = 0; i < 5; ++i)
    datatest::Append(users, datatest::EncodeUser("Regular " + std::to_string(i),
                                                 common::PackDateTime(2026, 12, 1)));
  WriteFileBytes("PLARK.USR", users);
  data::ConfigRecord config;
  config.InactivityDays = 30;
  WriteFileBytes("PLARK.CFG", {});
  data::SaveSetupConfig(config, {}, "PLARK.CFG");
}

std::map<std::string, Bytes> Snapshot() {
  std::map<std::string, Bytes> files;
  for (const auto& name : kFiles) files[name] = ReadFileBytes(name);
  return files;
}

// What the next door start does: open the files and read every booth with
// its answers and every caller.
void ExpectSound() {
  for (const auto& name : kLeftovers) EXPECT_FALSE(std::filesystem::exists(name)) << name;
  EXPECT_EQ(ReadFileBytes("PLARK.DAT").size() % data::BoothRecord::kSize, 0u);
  EXPECT_EQ(ReadFileBytes("PLARK.USR").size() % data::UserRecord::kSize, 0u);
  EXPECT_EQ(ReadFileBytes("PLARK.CFG").size(), data::ConfigRecord::kSize);
  EXPECT_EQ(datatest::EndCode([] {
              data::DataFiles files = Open();
              const Bytes answers = ReadFileBytes("PLARK.ASW");
              for (uint32_t r = 0; r < data::BoothCount(files.Booths); ++r) {
                data::BoothWithAnswers booth = data::ReadBoothAndAnswers(files, r);
                for (int j = 0; j < data::AnswerCount(booth.Booth); ++j) {
                  const auto at =
                      static_cast<size_t>(booth.Booth.AnswerPos[static_cast<size_t>(j)]);
                  ASSERT_LT(at, answers.size());
                  EXPECT_LE(at + 1 + answers[at], answers.size()) << "answer cut";
                  EXPECT_FALSE(booth.Answers[static_cast<size_t>(j)].empty());
                }
              }
              data::ConfigRecord config;
              if (data::LoadDoorConfig(config) != data::DoorConfigLoad::Loaded) ADD_FAILURE();
            }),
            -1);
}

const Case kCases[] = {
    {"a new booth and its answers", "PLARK.DAT", 1000,
     [] {
       data::DataFiles files = Open();
       data::BoothRecord booth = datatest::MakeBooth("Games");
       const std::vector<std::string> answers = {"Chess", "Go"};
       data::AddBooth(files, booth, answers);
     }},
    {"an answer", "PLARK.ASW", 40,
     [] {
       data::DataFiles files = Open();
       data::AppendAnswer(files.Answers, std::string(200, 'x'));
     }},
    {"a new caller", "PLARK.USR", 300,
     [] {
       data::DataFiles files = Open();
       data::Caller caller;
       host::ManualClock clock({2026, 12, 20, 12, 0, 0, 0, 0});
       data::FindOrAddUser(files.Users, caller, "Carol New", clock);
     }},
    {"a vote by a caller the cleanup removed meanwhile", "PLARK.USR", 100,
     [] {
       data::DataFiles files = Open();
       data::Caller caller = CallerNamed("Dan Gone");
       caller.UserIndex = 1;
       const data::BoothRecord seen = data::ReadBooth(files.Booths, 1);
       data::CountVote(files, caller, 1, seen, 1);
     }},
    {"an own answer", "PLARK.ASW", 10,
     [] {
       data::DataFiles files = Open();
       data::Caller caller = CallerNamed("Bob Jones");
       caller.UserIndex = 2;
       const data::BoothRecord seen = data::ReadBooth(files.Booths, 1);
       data::AddOwnAnswer(files, caller, 1, seen, std::string(100, 'y'));
     }},
    {"packing, the new answer file", "PLARK.A$W", 8,
     [] {
       data::DataFiles files = Open();
       data::PackAnswers(files.Booths, files.Answers);
     }},
    {"packing, the journal", "PLARK.A$W", 300,
     [] {
       data::DataFiles files = Open();
       data::PackAnswers(files.Booths, files.Answers);
     }},
    {"saving PLARK.CFG", "PLARK.CF$", 100,
     [] {
       data::ConfigRecord config = data::LoadSetupConfig();
       config.InactivityDays = 7;
       data::SaveSetupConfig(config, {}, "PLARK.CFG");
     }},
};

// Runs `body` in a child and returns the code it ends with (0 when it
// returns, the DOS error of a run-time error), -1 when it died.
int InChild(const std::function<void()>& prepare, const std::function<void()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    prepare();
    int code = datatest::EndCode(body);
    ::_exit(code < 0 ? 0 : code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ShortWriteTest : public datatest::DataDir {};

TEST_F(ShortWriteTest, AFileSizeLimitLeavesEveryFileAsItWas) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MakeNode();
    const auto before = Snapshot();
    // The size the write starts from: the file there, or nothing yet.
    const uint64_t base = std::filesystem::exists(c.file) ? std::filesystem::file_size(c.file) : 0;
    const int code = InChild(
        [&] {
          rlimit limit{base + c.slack, base + c.slack};
          ::setrlimit(RLIMIT_FSIZE, &limit);
        },
        c.run);
    EXPECT_EQ(code, 101);
    EXPECT_EQ(Snapshot(), before);
    ExpectSound();
  }
}

// The kinds of change that only rewrite bytes already there (a vote, the
// cleanup, a deletion, the setup's booth edit): a full disk cannot cut them
// short, and they finish under the limit.
TEST_F(ShortWriteTest, RewritesInPlaceFinishUnderTheLimit) {
  MakeNode();
  const int code = InChild(
      [] {
        // A limit past the files' ends no rewrite reaches.
        const rlimit limit{3 * data::BoothRecord::kSize, 3 * data::BoothRecord::kSize};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      },
      [] {
        data::DataFiles files = Open();
        data::Caller caller = CallerNamed("Bob Jones");
        caller.UserIndex = 2;
        data::CountVote(files, caller, 1, data::ReadBooth(files.Booths, 1), 2);
        data::CleanupUsersOn(files.Users, files.Booths, 30,
                             common::PackedDayNumber(common::PackDateTime(2026, 12, 20)));
        data::DeleteBooth(files.Booths, 0);
        // The setup's write-back of an edited booth.
        const data::BoothRecord seen = data::ReadBooth(files.Booths, 0);
        data::BoothRecord edited = seen;
        edited.Topic.Set("Renamed");
        if (!data::WriteEditedBooth(files.Booths, 0, seen, edited, false)) ::_exit(90);
      });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFileBytes("PLARK.USR").size(), 7 * data::UserRecord::kSize);
  EXPECT_EQ(ReadFileBytes("PLARK.DAT").size(), 2 * data::BoothRecord::kSize);
  EXPECT_EQ(datatest::BoothAt(ReadFileBytes("PLARK.DAT"), 0).Topic.Text(), "Renamed");
  ExpectSound();
}

// A tmpfs of a few pages, filled up, beside the test's directory: the write
// gets what is left of the file's last page and then ENOSPC, as on a full
// disk. Needs the right to mount (root, or a user namespace).
bool MountTinyDisk(const std::string& at) {
  if (::unshare(CLONE_NEWNS) != 0) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    auto put = [](const char* file, const std::string& text) {
      int fd = ::open(file, O_WRONLY);
      if (fd < 0) return;
      [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
      ::close(fd);
    };
    put("/proc/self/setgroups", "deny");
    put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
    put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=256k") == 0;
}

// Fills the disk: whatever it still takes goes into PLARK.FIL.
void FillDisk() {
  int fd = ::open("PLARK.FIL", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  std::vector<char> block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

TEST_F(ShortWriteTest, AFullTmpfsLeavesEveryFileAsItWas) {
  const std::string disk = (dir_ / "disk").string();
  std::filesystem::create_directory(disk);
  // Whether mounting works at all here.
  if (InChild([] {},
              [&] {
                if (!MountTinyDisk(disk)) ::_exit(77);
              }) == 77)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MakeNode();
    const auto before = Snapshot();
    const std::string home = dir_.string();
    const int code = InChild(
        [&] {
          if (!MountTinyDisk(disk)) ::_exit(77);
          for (const auto& name : kFiles) std::filesystem::copy_file(name, disk + "/" + name);
          std::filesystem::current_path(disk);
          FillDisk();
        },
        [&] {
          // The files come back beside the disk whatever the ending.
          host::PushExitHandler([&] {
            for (const auto& name : kFiles)
              std::filesystem::copy_file(name, home + "/" + name,
                                         std::filesystem::copy_options::overwrite_existing);
            for (const auto& name : kLeftovers)
              if (std::filesystem::exists(name))
                std::filesystem::copy_file(name, home + "/" + name);
          });
          c.run();
          host::EndProgram(0);
        });
    EXPECT_EQ(code, 101);
    EXPECT_EQ(Snapshot(), before);
    ExpectSound();
  }
}

}  // namespace
