#pragma once
// Shared by the data file tests: a scratch directory made current for one
// test, raw file bytes in and out, and run-time I/O errors turned into
// host::ProgramEnded exceptions so a test can expect them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/exit.h"
#include "tests/harness/temp_dir.h"

namespace datatest {

using Bytes = std::vector<uint8_t>;

inline void WriteFileBytes(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DataDir : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_THROW(dir_ = harness::MakeTempDir("pollark-data"));
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    host::SetEndHook([](int code) { throw host::ProgramEnded{code}; });
    host::SetConsoleLineWriter([this](std::string_view line) { console_.emplace_back(line); });
  }
  void TearDown() override {
    host::SetEndHook(nullptr);
    host::SetConsoleLineWriter(nullptr);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_, old_;
  std::vector<std::string> console_;
};

// The exit code of a run-time error or program end raised by `body`, or -1.
template <typename Body>
int EndCode(Body&& body) {
  try {
    body();
  } catch (const host::ProgramEnded& ended) {
    return ended.code;
  }
  return -1;
}

// Runs `body` in a child process without root's right to write anything
// (root drops to nobody), and returns its exit code: the code of a run-time
// error it raised, 0 when it returned.
template <typename Body>
int ExitCodeAsNobody(Body&& body) {
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(98);
    int code = EndCode(body);
    ::_exit(code < 0 ? 0 : code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// For tests of what a SIGKILL leaves: runs `work` in a child whose step hook
// (installed through `setHook`) kills it at the `after`-th `step`. True when
// the child died there.
template <typename Step>
struct KillPoint {
  static inline Step at{};
  static inline int after = 0;
  static void Hook(Step step) {
    if (step != at || after-- > 0) return;
    ::raise(SIGKILL);
  }
};

template <typename Step, typename Work>
bool KilledAt(Step step, int after, void (*setHook)(void (*)(Step)), Work work) {
  pid_t pid = ::fork();
  if (pid == 0) {
    KillPoint<Step>::at = step;
    KillPoint<Step>::after = after;
    setHook(&KillPoint<Step>::Hook);
    work();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace datatest

#include "data/data_records.h"

namespace datatest {

// A booth as the door writes it, pointing at the given answer positions.
inline data::BoothRecord MakeBooth(std::string_view topic, std::vector<int32_t> positions = {},
                                   std::string_view creator = "Anna Smith") {
  data::BoothRecord booth;
  booth.Topic.Set(topic);
  booth.Question.Set(std::string(topic) + "?");
  booth.Creator.Set(creator);
  for (size_t j = 0; j < positions.size() && j < data::kAnswerSlots; ++j)
    booth.AnswerPos[j] = positions[j];
  if (positions.size() < data::kAnswerSlots) booth.AnswerPos[positions.size()] = -1;
  return booth;
}

inline Bytes EncodeBooth(const data::BoothRecord& booth) {
  Bytes bytes(data::BoothRecord::kSize);
  booth.Encode(std::span<uint8_t, data::BoothRecord::kSize>(bytes.data(), bytes.size()));
  return bytes;
}

inline data::BoothRecord BoothAt(const Bytes& file, size_t record) {
  return data::BoothRecord::Decode(std::span<const uint8_t, data::BoothRecord::kSize>(
      file.data() + record * data::BoothRecord::kSize, data::BoothRecord::kSize));
}

inline Bytes EncodeUser(std::string_view name, uint32_t lastUsed) {
  data::UserRecord user;
  user.Name.Set(name);
  user.LastUsed = lastUsed;
  Bytes bytes(data::UserRecord::kSize);
  user.Encode(std::span<uint8_t, data::UserRecord::kSize>(bytes.data(), bytes.size()));
  return bytes;
}

inline data::UserRecord UserAt(const Bytes& file, size_t record) {
  return data::UserRecord::Decode(std::span<const uint8_t, data::UserRecord::kSize>(
      file.data() + record * data::UserRecord::kSize, data::UserRecord::kSize));
}

inline void Append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace datatest
