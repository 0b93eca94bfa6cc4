/*
 * Builds scratch directories for tests and fills them with the drop files a door reads.
 * DorinfoText and DoorSysText turn field structs into numbered lines, and Lines joins those into
 * the file's text; the Write methods of TempDir put that text under the work directory. The
 * constructor makes the root before its two subdirectories, and the destructor removes the whole
 * tree unless there is a reason to keep it. File names go through Path, so they are relative to
 * the work directory.
 */
#include "tests/harness/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace harness {

namespace fs = std::filesystem;

namespace {

std::string Lines(std::map<int, std::string> lines, const std::map<int, std::string>& extra,
                  int count, const std::string& lineEnd) {
  for (const auto& [n, text] : extra) lines[n] = text;
  std::string out;
  for (int n = 1; n <= count; ++n) {
    auto it = lines.find(n);
    out += (it == lines.end() ? std::string() : it->second) + lineEnd;
  }
  return out;
}

}  // namespace

std::string DorinfoText(const DorinfoFields& f) {
  std::map<int, std::string> lines = {
      {1, f.bbsName},  {2, f.sysopFirstName}, {3, f.sysopLastName}, {4, f.port},
      {5, f.speed},    {6, f.line6},          {7, f.userFirstName}, {8, f.userLastName},
      {9, f.location}, {10, f.graphics},      {11, f.security},     {12, f.minutesLeft},
  };
  return Lines(lines, f.extra, f.lineCount, f.lineEnd);
}

std::string DoorSysText(const DoorSysFields& f) {
  // The lines the door skips carry what a BBS writes there.
  std::map<int, std::string> lines = {
      {1, f.port},
      {2, f.bps},
      {3, "8"},
      {4, "1"},
      {5, f.bps},
      {6, "Y"},
      {7, "Y"},
      {8, "Y"},
      {9, "Y"},
      {10, f.userName},
      {11, f.location},
      {12, "555-555-5555"},
      {13, "555-555-5555"},
      {14, "SECRET"},
      {15, f.security},
      {16, "12"},
      {17, "01/01/26"},
      {18, f.secondsLeft},
      {19, "60"},
      {20, f.graphics},
      {21, "23"},
      {22, "Y"},
      {23, "1,2,3"},
      {24, "1"},
      {25, "12/31/99"},
      {26, "1"},
      {27, "Z"},
      {28, "0"},
      {29, "0"},
      {30, "0"},
      {31, "9999"},
      {32, "01/01/70"},
      {33, "C:\\BBS\\"},
      {34, "C:\\BBS\\"},
      {35, "Sam Sysop"},
      {36, "Johnny"},
      {37, "00:00"},
      {38, "Y"},
      {39, "Y"},
      {40, "Y"},
      {41, "7"},
      {42, "0"},
      {43, "01/01/26"},
      {44, "12:00"},
      {45, "12:00"},
      {46, "9999"},
      {47, "0"},
      {48, "0"},
      {49, "0"},
      {50, "None"},
      {51, "0"},
      {52, "0"},
  };
  return Lines(lines, f.extra, f.lineCount, f.lineEnd);
}

std::string MakeTempDir(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp writes the chosen name over the X's, so the template must be a writable string of our
  // own. A TMPDIR that is set but empty counts as unset.
  std::string tmpl =
      std::string(base && *base ? base : "/tmp") + "/" + std::string(prefix) + "-XXXXXX";
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
  return tmpl;
}

TempDir::TempDir() {
  root_ = MakeTempDir("pollark-e2e");
  work_ = root_ + "/work";
  aux_ = root_ + "/aux";
  fs::create_directory(work_);
  fs::create_directory(aux_);
}

TempDir::~TempDir() {
  // There is no current test info outside a running test, hence the null check. The result is read
  // now, so a failure recorded after this object is gone does not keep the directory.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  bool failed = info && info->result() && info->result()->Failed();
  if (keep_ || failed || std::getenv("POLLARK_KEEP_TEMP")) {
    std::fprintf(stderr, "[harness] kept %s\n", root_.c_str());
    return;
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::string TempDir::Path(std::string_view name) const { return work_ + "/" + std::string(name); }

void TempDir::WriteFile(std::string_view name, std::string_view bytes) const {
  // Binary mode keeps CR LF as given. Missing parent directories are not created, so call MakeDir
  // first for a name with subdirectories; a failed open is caught by the check after the write.
  std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + Path(name));
}

std::string TempDir::ReadFile(std::string_view name) const {
  std::ifstream in(Path(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(std::string_view name) const { return fs::exists(Path(name)); }

void TempDir::Remove(std::string_view name) const {
  std::error_code ec;
  fs::remove(Path(name), ec);
}

void TempDir::MakeDir(std::string_view name) const { fs::create_directories(Path(name)); }

// Directory order is unspecified, so sorting makes the result comparable. Subdirectories are
// listed by name but not entered.
std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(work_)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void TempDir::CopyIn(const std::string& from, std::string_view name) const {
  fs::copy_file(from, Path(name), fs::copy_options::overwrite_existing);
}

void TempDir::WriteDorinfo(const DorinfoFields& f, std::string_view name) const {
  WriteFile(name, DorinfoText(f));
}

void TempDir::WriteDoorSys(const DoorSysFields& f, std::string_view name) const {
  WriteFile(name, DoorSysText(f));
}

}  // namespace harness
