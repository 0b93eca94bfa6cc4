// ANSI music end to end: a music sequence sent by a door on the kit is
// played on the local speaker (here into a .wav), reaches the caller as it
// stands, and the door waits while it plays.

#include <chrono>
#include <string>
#include <vector>

#include "sysop_wav.h"
#include "tests/harness/harness.h"

namespace harness {
namespace {

using sysope2e::ReadWav;
using sysope2e::SameStretches;
using sysope2e::Stretch;
using sysope2e::Stretches;
using sysope2e::Wav;

// E of the start octave 4 is table entry 4 x 12 + 4 = 52: the base octave's
// 156 Hz times 2 to the power 3.
constexpr double kE4 = 156 * 8;

Program ProbeSending(const TempDir& dir, const std::string& bytes, const std::string& wav) {
  Program p = Program::Plark(dir, {dir.DropPathArg()});
  p.binary = std::string(POLLARK_BIN_DIR) + "/kit_probe";
  p.console = ConsoleKind::Device;
  p.speaker = wav;
  p.env.push_back({"KIT_PROBE_SEND", bytes});
  return p;
}

TEST(SysopMusic, TheSequencePlaysItsLengthsAndTheDoorWaits) {
  TempDir dir;
  dir.WriteDorinfo({});
  // Upper-case letters that end an ANSI sequence (C, D, ...) are avoided;
  // the music text is read upper-cased anyway.
  const std::string music = "T120 L4 E MS E MN E8 E. P4 N52 N0 ML E";
  std::string wavPath = dir.Aux() + "/speaker.wav";
  DoorProcess door(ProbeSending(dir, "\x1b[M" + music + "\x0e", wavPath));
  ASSERT_TRUE(door.Caller().WaitForText("Command: ", 1, 22));
  ASSERT_TRUE(door.Caller().WaitForQuiet(0.2));

  auto start = std::chrono::steady_clock::now();
  door.Caller().Send("s");
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere("Sent"));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  const std::vector<Stretch> want = {
      {kE4, 437}, {0, 62},        // E at T120 L4: 500 ms, 7/8 of it sounding
      {kE4, 375}, {0, 125},       // MS: three quarters
      {kE4, 218}, {0, 31},        // MN E8: half as long
      {kE4, 655}, {0, 62 + 500},  // E.: 437 x 1.5 sounding, the same silence; P4 rests 500
      {kE4, 437}, {0, 62 + 437},  // N52 is the same E; N0 rests the sounding part only
      {kE4, 500},                 // ML: all of it sounds
  };
  double total = 0;
  for (const Stretch& s : want) total += s.ms;
  EXPECT_GE(took, total / 1000.0) << "the door goes on only when the music has played";
  EXPECT_LT(took, total / 1000.0 + 1.5);

  Wav wav;
  ASSERT_TRUE(ReadWav(wavPath, wav));
  EXPECT_TRUE(SameStretches(Stretches(wav), want));

  // The caller's terminal got the sequence itself, to play on its own.
  std::vector<std::string> heard = door.Caller().Screen().MusicSequences();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], music);
  EXPECT_FALSE(door.Caller().Screen().Find("T120").has_value());
  EXPECT_FALSE(door.Console().Screen().Find("T120").has_value());
}

TEST(SysopMusic, SettingsCarryOverToTheNextSequence) {
  TempDir dir;
  dir.WriteDorinfo({});
  std::string wavPath = dir.Aux() + "/speaker.wav";
  // The first sets a fast tempo and plays nothing; the second plays at it.
  DoorProcess door(ProbeSending(dir, "\x1b[MT240 L8 MS\x0e\x1b[ME\x0e", wavPath));
  ASSERT_TRUE(door.Caller().WaitForText("Command: ", 1, 22));
  door.Caller().Send("s");
  ASSERT_TRUE(door.Caller().WaitForTextAnywhere("Sent"));
  Wav wav;
  ASSERT_TRUE(ReadWav(wavPath, wav));
  // An eighth at 250 ms a quarter: 125 ms, three quarters of it sounding.
  EXPECT_TRUE(SameStretches(Stretches(wav), {{kE4, 93}, {0, 31}}));
}

}  // namespace
}  // namespace harness
