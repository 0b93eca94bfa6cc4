// The sysop's DOS shell: COMSPEC (else SHELL, else /bin/sh) started with an empty command line, the
// local screen put back around it, DOS error numbers on the console alone.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "doorkit/dos_shell.h"
#include "doorkit/screen_slots.h"
#include "sysop_fakes.h"
#include "tests/harness/temp_dir.h"

namespace {

using sysoptest::SysopKit;

const std::string kDropping = "\x1b[1;37mSysOp dropping to DOS, please wait..\r\n";
const std::string kReturned = "\x1b[1;37mSysOp has returned...\r\n";

class SysopShell : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_THROW(dir_ = harness::MakeTempDir("sysop_shell"));
    const char* old = getenv("COMSPEC");
    hadComspec_ = old != nullptr;
    if (old) oldComspec_ = old;
    const char* shell = getenv("SHELL");
    hadShell_ = shell != nullptr;
    if (shell) oldShell_ = shell;
  }
  void TearDown() override {
    if (hadComspec_)
      setenv("COMSPEC", oldComspec_.c_str(), 1);
    else
      unsetenv("COMSPEC");
    if (hadShell_)
      setenv("SHELL", oldShell_.c_str(), 1);
    else
      unsetenv("SHELL");
    std::string command = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(system(command.c_str()), 0);
  }

  std::string WriteScript(const std::string& name, const std::string& body, mode_t mode = 0755) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), mode);
    return path;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string dir_;
  bool hadComspec_ = false;
  std::string oldComspec_;
  bool hadShell_ = false;
  std::string oldShell_;
};

std::string Trimmed(kittest::FakeConsole& console, int row) {
  std::string text = console.Row(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST_F(SysopShell, RunsComspecWithAnEmptyCommandLine) {
  std::string script = WriteScript("shell.sh", "echo \"args=$#\" > '" + dir_ + "/ran'\n");
  setenv("COMSPEC", script.c_str(), 1);
  SysopKit f(true);
  doorkit::DosShell(*f.kit);
  EXPECT_EQ(Read("ran"), "args=0\n");
  EXPECT_EQ(f.line->All(), kDropping + kReturned);
  EXPECT_FALSE(f.kit->Slots().Holds(doorkit::ShellScreenSlot));
  EXPECT_EQ(Trimmed(*f.console, 1), "SysOp dropping to DOS, please wait..");
  EXPECT_EQ(Trimmed(*f.console, 2), "SysOp has returned...");
}

// COMSPEC is seldom set on Linux: the login shell, then /bin/sh.
TEST_F(SysopShell, WithoutComspecTheShellIsShellThenBinSh) {
  struct Case {
    const char* comspec;  // nullptr: unset
    const char* shell;
    const char* want;  // "@" stands for the test directory
  } const cases[] = {
      {"@/comspec", "@/login", "@/comspec"},
      {nullptr, "@/login", "@/login"},
      {"", "@/login", "@/login"},
      {nullptr, nullptr, "/bin/sh"},
      {"", "", "/bin/sh"},
  };
  auto expand = [&](const char* text) {
    return text[0] == '@' ? dir_ + (text + 1) : std::string(text);
  };
  for (const Case& c : cases) {
    if (c.comspec)
      setenv("COMSPEC", expand(c.comspec).c_str(), 1);
    else
      unsetenv("COMSPEC");
    if (c.shell)
      setenv("SHELL", expand(c.shell).c_str(), 1);
    else
      unsetenv("SHELL");
    EXPECT_EQ(doorkit::SysopShellProgram(), expand(c.want)) << (c.comspec ? c.comspec : "unset");
  }
  // And it runs: the login shell with the empty command line.
  unsetenv("COMSPEC");
  setenv("SHELL", WriteScript("login.sh", "echo \"login args=$#\" > '" + dir_ + "/ran'\n").c_str(),
         1);
  SysopKit f(true);
  doorkit::DosShell(*f.kit);
  EXPECT_EQ(Read("ran"), "login args=0\n");
  EXPECT_EQ(f.line->All(), kDropping + kReturned);
}

TEST_F(SysopShell, WhenItCannotStartTheErrorShowsOnTheConsoleOnly) {
  struct Case {
    const char* comspec;  // "@" stands for the test directory
    const char* shown;
  } const cases[] = {
      {"", "DOS Error: 2"},  // SHELL then names no program
      {"@/no-such-shell", "DOS Error: 2"},
      {"@/no-such-dir/shell", "DOS Error: 3"},
      {"@/plain.txt", "DOS Error: 5"},
  };
  WriteScript("plain.txt", "echo never\n", 0644);
  setenv("SHELL", (dir_ + "/no-such-login-shell").c_str(), 1);
  for (const Case& c : cases) {
    std::string comspec = c.comspec;
    if (!comspec.empty() && comspec[0] == '@') comspec = dir_ + comspec.substr(1);
    if (comspec.empty())
      unsetenv("COMSPEC");
    else
      setenv("COMSPEC", comspec.c_str(), 1);
    SysopKit f(true);
    f.kit->Info.AnsiEnabled = false;  // the white code goes out all the same
    doorkit::DosShell(*f.kit);
    EXPECT_EQ(f.line->All(), kDropping + kReturned) << comspec;
    // No line end after the number: the return message follows on the same row.
    EXPECT_EQ(Trimmed(*f.console, 2), std::string(c.shown) + "SysOp has returned...") << comspec;
  }
}

// A console the shell draws over: Suspend stands for the child taking the
// terminal, scribbling on the cells, the window, the cursor and the colour.
class ScribbledConsole : public kittest::FakeConsole {
 public:
  ScribbledConsole() {
    in_ = open("/dev/null", O_RDONLY);
    out_ = open("/dev/null", O_WRONLY);
  }
  ~ScribbledConsole() override {
    close(in_);
    close(out_);
  }
  int InputFd() const override { return in_; }
  int OutputFd() const override { return out_; }
  void Suspend() override {
    ++suspends;
    atSuspend = screen.Video();
    cursorAtSuspend = {screen.CursorX(), screen.CursorY()};
    screen.SetWindow(10, 5, 40, 12);
    screen.SetAttribute(0x4E);
    screen.ClearWindow();
    screen.Write("C:\\>dir");
  }
  void Resume() override { ++resumes; }

  int suspends = 0, resumes = 0;
  std::array<uint8_t, host::kVideoBytes> atSuspend{};
  std::array<int, 2> cursorAtSuspend{};

 private:
  int in_ = -1, out_ = -1;
};

TEST_F(SysopShell, TheLocalScreenComesBackCellForCell) {
  std::string script = WriteScript("shell.sh", "exit 0\n");
  setenv("COMSPEC", script.c_str(), 1);
  SysopKit f(true);
  auto owned = std::make_unique<ScribbledConsole>();
  ScribbledConsole* console = owned.get();
  f.kit->Attach(std::move(owned), nullptr);
  host::TextScreen& screen = console->screen;
  screen.SetWindow(1, 1, 80, 23);
  for (int row = 1; row <= 23; ++row) {
    screen.SetAttribute(static_cast<uint8_t>(row % 15 + 1));
    screen.GotoXY(1, row);
    screen.Write(std::string(79, static_cast<char>('A' + row)));
  }
  f.kit->WriteStatusLine(1, "John Smith");
  screen.GotoXY(5, 20);
  screen.SetAttribute(0x1E);
  doorkit::DosShell(*f.kit);
  EXPECT_EQ(console->suspends, 1);
  EXPECT_EQ(console->resumes, 1);
  // Everything as it was when the shell took over, but the row the return
  // message went to (written after the restore).
  auto after = screen.Video();
  int messageRow = console->cursorAtSuspend[1];
  for (int row = 1; row <= 25; ++row) {
    if (row == messageRow) continue;
    for (int col = 1; col <= 80; ++col) {
      size_t at = static_cast<size_t>(((row - 1) * 80 + col - 1) * 2);
      ASSERT_EQ(after[at], console->atSuspend[at]) << col << "," << row;
      ASSERT_EQ(after[at + 1], console->atSuspend[at + 1]) << col << "," << row;
    }
  }
  EXPECT_EQ(screen.WindowTop(), 1);
  EXPECT_EQ(screen.WindowBottom(), 23);
  EXPECT_EQ(screen.WindowLeft(), 1);
  EXPECT_EQ(screen.WindowRight(), 80);
  EXPECT_EQ(Trimmed(*console, messageRow).rfind("SysOp has returned...", 0), 0u);
  EXPECT_EQ(screen.CursorY(), messageRow + 1);
}

}  // namespace
