#pragma once
// Shared by the fuzz targets: a private scratch directory made current once
// per process (parallel fuzzers never share files), program ends turned into
// exceptions, and an input split into the parts a target needs.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/exit.h"

namespace fuzz {

// Between the parts of one input ("#%PART%#" is in every target's dictionary).
inline constexpr std::string_view kPartSeparator = "#%PART%#";

// Splits at the first `parts` - 1 separators; missing parts are empty.
inline std::vector<std::string_view> SplitParts(const uint8_t* data, size_t size, size_t parts) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> out;
  while (out.size() + 1 < parts) {
    size_t at = rest.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    out.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kPartSeparator.size());
  }
  out.push_back(rest);
  while (out.size() < parts) out.emplace_back();
  return out;
}

// Makes a fresh directory under $TMPDIR current for the whole process and
// removes it at a normal exit. EndProgram and run-time I/O errors throw
// host::ProgramEnded instead of exiting: for hostile input they are answers,
// not crashes. Console-only lines are dropped. Give the fuzzer its corpus
// and artifact paths absolute (tools/fuzz.sh does): they are read after this.
inline void EnterScratchDir() {
  static std::string dir;
  if (!dir.empty()) return;
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pollark-fuzz-XXXXXX";
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
    perror("scratch directory");
    abort();
  }
  dir = pattern;
  atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  host::SetEndHook([](int code) { throw host::ProgramEnded{code}; });
  host::SetConsoleLineWriter([](std::string_view) {});
}

// Writes `bytes` as the whole file `name` in the current directory.
inline void WriteFile(const char* name, std::string_view bytes) {
  FILE* f = fopen(name, "wb");
  if (!f) {
    perror(name);
    abort();
  }
  if (!bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
  fclose(f);
}

inline void RemoveFile(const char* name) { unlink(name); }

// The whole file `name`, empty when there is none.
inline std::string ReadFile(const char* name) {
  std::string bytes;
  FILE* f = fopen(name, "rb");
  if (!f) return bytes;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  fclose(f);
  return bytes;
}

// What a target found wrong: printed, then abort() so libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  fprintf(stderr, "fuzz invariant broken: %s\n", what);
  abort();
}
#define FUZZ_CHECK(cond)              \
  do {                                \
    if (!(cond)) ::fuzz::Fail(#cond); \
  } while (0)

}  // namespace fuzz
