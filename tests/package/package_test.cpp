// The Debian package as a sysop gets it: its name and control fields, the
// tree it unpacks to, the unpacked door on a demo node and the unpacked
// setup finding its help file, lintian's verdict; and the same programs
// installed under another prefix.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace harness {
namespace {

const std::string kOut = POLLARK_PACKAGE_DIR;

// A command's standard output (stderr joined in), and its exit status.
struct Ran {
  std::string output;
  int status = -1;
};

Ran RunCommand(const std::string& command) {
  Ran run;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The one .deb the fixture made; "" when there is none.
std::string DebFile() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(kOut, error))
    if (entry.path().extension() == ".deb") return entry.path().string();
  return {};
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::filesystem::exists(kOut + "/missing"))
      GTEST_SKIP() << "not installed: " << Trimmed(RunCommand("cat '" + kOut + "/missing'").output);
    deb_ = DebFile();
    ASSERT_FALSE(deb_.empty()) << "no package in " << kOut;
  }
  std::string Field(const std::string& name) const {
    return Trimmed(RunCommand("dpkg-deb -f '" + deb_ + "' " + name).output);
  }
  std::string deb_;
};

TEST_F(Package, IsNamedAfterVersionAndArchitectureAndItsFieldsAreFilled) {
  std::string arch = Trimmed(RunCommand("dpkg --print-architecture").output);
  EXPECT_EQ(std::filesystem::path(deb_).filename().string(), "pollark_1.00a_" + arch + ".deb");
  EXPECT_EQ(Field("Package"), "pollark");
  EXPECT_EQ(Field("Version"), "1.00a");
  EXPECT_EQ(Field("Architecture"), arch);
  EXPECT_NE(Field("Maintainer").find('@'), std::string::npos);
  // Computed from the binaries: the C library and ncurses, with versions.
  std::string depends = Field("Depends");
  EXPECT_NE(depends.find("libc6 (>="), std::string::npos) << depends;
  EXPECT_NE(depends.find("libncursesw6 (>="), std::string::npos) << depends;
  std::string description = Field("Description");
  EXPECT_TRUE(description.starts_with("voting booth door for BBS systems\n")) << description;
  EXPECT_NE(description.find("plsetup"), std::string::npos);
}

TEST_F(Package, UnpacksToTheProgramsHelpManPagesAndDocuments) {
  const std::string root = kOut + "/root/usr";
  for (const char* file : {"bin/plark", "bin/plsetup"}) {
    struct stat st {};
    ASSERT_EQ(::stat((root + "/" + file).c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0755u) << file;
  }
  for (const char* file :
       {"share/pollark/PLSETUP.HLP", "share/man/man1/plark.1.gz", "share/man/man1/plsetup.1.gz",
        "share/doc/pollark/copyright", "share/doc/pollark/changelog.gz",
        "share/doc/pollark/sysop-guide.md", "share/doc/pollark/README.md",
        "share/doc/pollark/title.png", "share/doc/pollark/main_menu.png",
        "share/doc/pollark/vote_list.png", "share/doc/pollark/results.png"})
    EXPECT_TRUE(std::filesystem::is_regular_file(root + "/" + file)) << file;
  // Nothing of the build tree came along.
  EXPECT_FALSE(std::filesystem::exists(root + "/bin/PLSETUP.HLP"));
  EXPECT_FALSE(std::filesystem::exists(root + "/bin/pldemo"));
}

// A demo node made by the build's pldemo, with no PLSETUP.HLP in it.
struct DemoNode {
  TempDir dir;
  DemoNode() {
    Ran made = RunCommand(std::string("'") + POLLARK_BIN_DIR + "/pldemo' '" + dir.Work() + "'");
    EXPECT_EQ(made.status, 0) << made.output;
  }
};

// The door as the demo runs it: a local call, the sysop's terminal its own.
Program DoorIn(const std::string& bin, const DemoNode& node) {
  Program door = Program::Plark(node.dir, {"-P./", "-N1"});
  door.binary = bin + "/plark";
  door.line = LineKind::None;
  door.console = ConsoleKind::Stdio;
  return door;
}

Program SetupIn(const std::string& bin, const DemoNode& node) {
  Program setup = Program::Plsetup(node.dir);
  setup.binary = bin + "/plsetup";
  return setup;
}

// The door's title, its main menu, then Return to BBS (item 4, a wrap up
// from item 1) and a clean exit.
void VisitAndLeave(const std::string& bin) {
  DemoNode node;
  DoorProcess door(DoorIn(bin, node));
  Side& con = door.Console();
  ASSERT_TRUE(con.WaitForText("press [enter] to continue", 29, 18));
  con.Send("\r");
  ASSERT_TRUE(con.WaitForText("Main Menu", 38, 8));
  ASSERT_TRUE(con.WaitForText("Return to BBS", 36, 14));
  con.SendKey(Key::Up);
  ASSERT_TRUE(con.WaitUntil([](const VTerminal& t) { return t.Bg(36, 14) == 1; },
                            "the bar on Return to BBS"));
  con.SendKey(Key::Enter);
  ASSERT_TRUE(con.WaitForTextAnywhere("Performing userfile cleanup"));
  EXPECT_EQ(door.WaitForExit(), 0);
}

// The setup's main menu, and F1 shows its topic from the installed help
// file, found from the binary's own place.
void SetupHelp(const std::string& bin) {
  DemoNode node;
  ASSERT_FALSE(node.dir.Exists("PLSETUP.HLP"));
  DoorProcess setup(SetupIn(bin, node));
  Side& con = setup.Console();
  ASSERT_TRUE(con.WaitForText("General Setup Options", 29, 11));
  con.SendKey(Key::F1);
  ASSERT_TRUE(con.WaitForText("Pollark Setup - Main Menu", 12, 7));
  con.SendKey(Key::Esc);
  ASSERT_TRUE(
      con.WaitUntil([](const VTerminal& t) { return !t.Shows("Pollark Setup - Main Menu"); },
                    "the help window gone"));
  con.SendKey(Key::Esc);
  EXPECT_EQ(setup.WaitForExit(), 0);
}

TEST_F(Package, TheUnpackedDoorRunsADemoCallToTheEnd) { VisitAndLeave(kOut + "/root/usr/bin"); }

TEST_F(Package, TheUnpackedSetupShowsItsHelp) { SetupHelp(kOut + "/root/usr/bin"); }

TEST_F(Package, LintianFindsNoErrors) {
  if (RunCommand("command -v lintian").status != 0) GTEST_SKIP() << "lintian is not installed";
  Ran lint = RunCommand("lintian --no-cfg --display-info '" + deb_ + "'");
  std::printf("%s", lint.output.c_str());
  EXPECT_EQ(lint.output.find("E: "), std::string::npos) << lint.output;
}

TEST_F(Package, AnInstallUnderAnotherPrefixWorksTheSame) {
  const std::string bin = kOut + "/prefix/opt/pollark/bin";
  EXPECT_TRUE(std::filesystem::is_regular_file(bin + "/../share/pollark/PLSETUP.HLP"));
  EXPECT_TRUE(std::filesystem::is_regular_file(bin + "/../share/man/man1/plark.1.gz"));
  EXPECT_TRUE(std::filesystem::is_regular_file(bin + "/../share/doc/pollark/sysop-guide.md"));
  SetupHelp(bin);
  VisitAndLeave(bin);
}

}  // namespace
}  // namespace harness
