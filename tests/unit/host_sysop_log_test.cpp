// The sysop's log line: its shape, text made safe for the sysop's terminal,
// whole lines from many writers at once, and which streams are the caller's.

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "host/caller_streams.h"
#include "host/sysop_log.h"
#include "tests/harness/temp_dir.h"

namespace {

const host::LocalDateTime kWhen{2026, 3, 7, 9, 5, 2, 50, 6};

TEST(SysopLog, ALineHasTheTimeTheNodeTheCallerAndTheMessage) {
  EXPECT_EQ(host::FormatLogLine(kWhen, 3, "John Smith", "Carrier lost"),
            "2026-03-07 09:05:02 node 3 [John Smith] Carrier lost\n");
  EXPECT_EQ(host::FormatLogLine(kWhen, 12, "", "Runtime error 2: PLARK.CFG"),
            "2026-03-07 09:05:02 node 12 [] Runtime error 2: PLARK.CFG\n");
  // An error screen's indent and square bullet say nothing in the log.
  EXPECT_EQ(host::FormatLogLine(kWhen, 1, "A", " \xE2\x96\xA0 Cannot find DORINFO1.DEF! "),
            "2026-03-07 09:05:02 node 1 [A] Cannot find DORINFO1.DEF!\n");
}

TEST(SysopLog, TextCannotDriveTheSysopsTerminal) {
  struct Case {
    const char* in;
    bool cp437;
    const char* want;
  };
  const Case cases[] = {
      {"plain text", false, "plain text"},
      {"clear\x1b[2J\x1b[1;31mred", false, "clearred"},
      {"title\x1b]0;owned\a!", false, "title!"},
      {"title\x1b]2;owned\x1b\\!", false, "title!"},
      {"charset\x1b(0x", false, "charsetx"},
      {"keypad\x1b=on", false, "keypadon"},
      {"bell\a nl\n cr\r bs\b del\x7f", false, "bell? nl? cr? bs? del?"},
      {"tab\there", false, "tab here"},
      {"lone escape at the end\x1b", false, "lone escape at the end"},
      {"unended CSI \x1b[12;3", false, "unended CSI "},
      {"caf\xC3\xA9 \xE2\x96\x88", false, "caf\xC3\xA9 \xE2\x96\x88"},  // UTF-8 kept
      {"c1 csi \xC2\x9B"
       "2J",
       false, "c1 csi ?2J"},  // U+009B
      {"raw csi \x9B"
       "2J",
       false, "raw csi ?2J"},  // no character
      {"cut \xE2\x96", false, "cut ??"},
      {"Ren\x82 \xDB\xB0", true, "Ren\xC3\xA9 \xE2\x96\x88\xE2\x96\x91"},  // CP437 glyphs
      {"C\x9B"
       "2J",
       true,
       "C\xC2\xA2"
       "2J"},  // 0x9B is a cent sign
      {"EVIL\x1b[2J\x1b]0;x\aMAN\x01", true, "EVILMAN?"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::LogSafeText(c.in, c.cp437), c.want) << c.in;
}

TEST(SysopLog, ACallersNameIsMadeSafeInTheLine) {
  std::string line =
      host::FormatLogLine(kWhen, 2, "BAD\x1b[2J\x1b[H\nNAME", "Time limit exceeded\r\n");
  EXPECT_EQ(line, "2026-03-07 09:05:02 node 2 [BAD?NAME] Time limit exceeded??\n");
}

// Many nodes append at once: every line arrives whole, none lost.
TEST(SysopLog, LinesFromManyWritersStayWhole) {
  harness::TempDir dir;
  const std::string path = dir.Path("PLARK.LOG");
  constexpr int kWriters = 8, kLines = 200;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      // Long lines, so that a torn write would show.
      std::string line = "writer " + std::to_string(w) + " " +
                         std::string(3000, static_cast<char>('a' + w)) + "\n";
      for (int i = 0; i < kLines; ++i) EXPECT_TRUE(host::AppendLogLine(path, line));
    });
  }
  for (auto& t : writers) t.join();

  std::string log = dir.ReadFile("PLARK.LOG");
  std::map<int, int> counts;
  size_t start = 0;
  for (size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string line = log.substr(start, end - start);
    ASSERT_EQ(line.compare(0, 7, "writer "), 0) << line.substr(0, 40);
    int w = line[7] - '0';
    ASSERT_EQ(line,
              "writer " + std::to_string(w) + " " + std::string(3000, static_cast<char>('a' + w)));
    ++counts[w];
  }
  EXPECT_EQ(start, log.size());
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(counts[w], kLines) << w;
}

TEST(SysopLog, AnUnwritableLogIsOnlyReported) {
  harness::TempDir dir;
  EXPECT_FALSE(host::AppendLogLine(dir.Path("missing/dir/PLARK.LOG"), "x\n"));
  EXPECT_FALSE(host::AppendLogLine(dir.Work(), "x\n"));  // a directory
}

// The last test of this program: marking the call remote cannot be undone.
TEST(CallerStreams, TheCallersTerminalIsKnownByDeviceAndFile) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  std::string path = ttyname(slave);
  int again = open(path.c_str(), O_RDWR | O_NOCTTY);  // the same terminal, opened anew
  ASSERT_GE(again, 0);
  int other[2];
  ASSERT_EQ(pipe(other), 0);
  int copy = dup(other[1]);

  EXPECT_FALSE(host::IsCallersStream(slave));  // a call not known to be remote
  host::MarkRemoteCall();
  host::AddCallersLineFd(slave);
  EXPECT_TRUE(host::IsCallersStream(slave));
  EXPECT_TRUE(host::IsCallersStream(again));
  EXPECT_TRUE(host::IsCallersStream(STDIN_FILENO));
  EXPECT_FALSE(host::IsCallersStream(other[1]));
  host::AddCallersLineFd(other[0]);
  EXPECT_TRUE(host::IsCallersStream(copy));  // the same pipe by inode
  for (int fd : {master, slave, again, other[0], other[1], copy}) close(fd);
}

}  // namespace
