#pragma once
// Shared by the data file tests: a scratch directory made current for one
// test, raw file bytes in and out, and run-time I/O errors turned into
// host::ProgramEnded exceptions so a test can expect them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/exit.h"

namespace datatest {

using Bytes = std::vector<uint8_t>;

inline void WriteFileBytes(const std::string& name, const Bytes& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DataDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pollark-data-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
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

}  // namespace datatest
