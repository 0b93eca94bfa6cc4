// Child programs: where their input and output go, what a failed start
// reports, and the console around them.
#include "host/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "host/console.h"
#include "host/line.h"
#include "tests/harness/temp_dir.h"

namespace {

// Allows timeoutMs for the first byte to arrive, then stops once 50 ms pass with nothing new. A
// descriptor that stays quiet therefore costs one timeout and gives an empty string.
std::string Drain(int fd, int timeoutMs = 300) {
  std::string out;
  char buffer[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, timeoutMs) > 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
    timeoutMs = 50;
  }
  return out;
}

class ChildTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_THROW(dir_ = harness::MakeTempDir("pollark_child")); }
  void TearDown() override {
    std::string command = "rm -rf " + dir_;
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The environment belongs to the whole process, so a variable left set here would steer the
    // consoles and lines of later tests.
    unsetenv("DORVIK_CONSOLE");
    unsetenv("DORVIK_COM2");
  }
  std::string Script(const std::string& name, const std::string& body, mode_t mode = 0755) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << body;
    // The temporary stream above is destroyed at the end of its statement, so the file is written
    // and closed by now. Linux refuses to execute a file that is still open for writing.
    chmod(path.c_str(), mode);
    return path;
  }
  std::string dir_;
};

TEST_F(ChildTest, StartFailuresGiveTheirDosErrors) {
  auto headless = host::OpenConsole(host::ConsoleKind::Headless);
  // A missing file gives 2 and a missing directory on the way gives 3. Something that exists but
  // cannot be executed, such as a file with mode 0644 or a directory, gives 5. The empty name
  // counts as a file not found.
  struct Case {
    std::string program;
    int dosError;
  } cases[] = {
      {"pollark-no-such-program", 2},
      {dir_ + "/missing", 2},
      {dir_ + "/no/such/dir/shell", 3},
      {Script("not-executable", "echo hi\n", 0644), 5},
      {dir_, 5},
      {"", 2},
  };
  for (const auto& c : cases) {
    host::ChildOutcome outcome = host::RunChildProgram(headless.get(), {c.program});
    EXPECT_EQ(outcome.dosError, c.dosError) << c.program;
  }
}

TEST_F(ChildTest, RunsAndReportsTheExitCode) {
  auto headless = host::OpenConsole(host::ConsoleKind::Headless);
  EXPECT_EQ(host::RunChildProgram(headless.get(), {"/bin/sh", "-c", "exit 7"}).exitCode, 7);
  // A name without a slash is searched for, so plain "sh" starts as well as "/bin/sh" does.
  EXPECT_EQ(host::RunChildProgram(headless.get(), {"sh", "-c", "exit 0"}).dosError, 0);
  // A script without #! runs under the shell, as on any Unix.
  std::string bare = Script("bare", "exit 4\n");
  host::ChildOutcome outcome = host::RunChildProgram(headless.get(), {bare});
  EXPECT_EQ(outcome.dosError, 0);
  EXPECT_EQ(outcome.exitCode, 4);
  // The door ignores SIGPIPE; the child must not inherit that.
  EXPECT_EQ(host::RunChildProgram(headless.get(),
                                  {"/bin/sh", "-c", "trap - PIPE; yes | head -1 >/dev/null"})
                .exitCode,
            0);
}

TEST_F(ChildTest, TheChildTalksToTheConsoleTerminalNeverToTheCallersLine) {
  int master, slave;
  char name[256];
  winsize size{25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, &size), 0);
  setenv("TERM", "xterm-256color", 1);
  setenv("DORVIK_CONSOLE", name, 1);
  auto console = host::OpenConsole(host::ConsoleKind::Device);
  ASSERT_FALSE(console->Headless());

  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  // Well away from the descriptors a shell uses for itself.
  int high = fcntl(pair[0], F_DUPFD, 200);
  // Only the high copy stays open, so the number passed in DORVIK_COM2 and tested by the script is
  // the one descriptor for this end of the pair.
  close(pair[0]);
  pair[0] = high;
  setenv("DORVIK_COM2", ("fd:" + std::to_string(pair[0])).c_str(), 1);
  std::string error;
  auto line = host::OpenLine(2, 38400, &error);
  ASSERT_TRUE(line) << error;

  console->Screen().Write("door screen");
  console->Present();
  // Throws away the first drawing, so that "door screen" found after the run can only come from a
  // redraw.
  Drain(master);

  // The script names its terminal, writes to both outputs, and exits with 9 if it inherited the
  // line's descriptor. Otherwise its exit code is the answer it reads, so a 5 shows both that the
  // descriptor was closed and that the input came from the console.
  std::string script = Script("shell",
                              "#!/bin/sh\n"
                              "tty\n"
                              "echo to-stdout\n"
                              "echo to-stderr >&2\n"
                              "[ -e /proc/self/fd/" +
                                  std::to_string(pair[0]) +
                                  " ] && exit 9\n"
                                  "read answer\n"
                                  "exit $answer\n");
  ASSERT_EQ(write(master, "5\n", 2), 2);  // typed on the console, read by the child
  host::ChildOutcome outcome = host::RunChildProgram(console.get(), {script});
  EXPECT_EQ(outcome.dosError, 0);
  EXPECT_EQ(outcome.exitCode, 5);
  std::string seen = Drain(master);
  EXPECT_NE(seen.find(name), std::string::npos) << "stdin is the console terminal";
  EXPECT_NE(seen.find("to-stdout"), std::string::npos);
  EXPECT_NE(seen.find("to-stderr"), std::string::npos);
  EXPECT_NE(seen.find("door screen"), std::string::npos)
      << "the screen is drawn again after the child";
  // pair[1] is the far end of the caller's line, where output that strayed from the child or the
  // console would turn up.
  EXPECT_EQ(Drain(pair[1], 50), "") << "nothing reaches the caller";

  console->Close();
  close(pair[0]);
  close(pair[1]);
  close(master);
  close(slave);
}

TEST(ProgramDirectory, IsTheDirectoryOfTheRunningBinary) {
  std::string dir = host::ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  struct stat st {};
  // The lookup uses this test's own binary name, so renaming the build target breaks it. The
  // trailing slash checked above lets a file name be appended directly.
  EXPECT_EQ(stat((dir + "host_child_test").c_str(), &st), 0) << dir;
}

}  // namespace
