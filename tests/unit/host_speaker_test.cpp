// The speaker: a .wav file measured sample by sample, and the waits.
#include "host/speaker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/harness/temp_dir.h"

namespace {

// Plays notes through the speaker that host::OpenSpeaker returns, then checks what it wrote and
// how long it held the caller. The choice of speaker comes from DORVIK_SPEAKER, so a test sets the
// variable before it opens one. The first test reads the .wav back through Samples and Stretches,
// which turn bytes into sample counts and frequencies; the others measure elapsed and processor
// time. The fixture gives each test its own directory and clears the variable afterwards.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is made unsigned before its shift, since 128 << 24 does not fit an int. Bytes 44
  // AC 00 00 give 44100.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Samples of a 44.1 kHz mono 16-bit file whose header must match its size.
std::vector<int16_t> Samples(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFile(path);
  EXPECT_GE(bytes.size(), 44u);
  // EXPECT_GE records a failure but goes on, so this return keeps the header reads below inside
  // the vector.
  if (bytes.size() < 44) return {};
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  // The RIFF size leaves out its own first 8 bytes: 19272 samples make a file of 38588 bytes, a
  // RIFF size of 38580 and a data size of 38544.
  EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8) << "RIFF size";
  EXPECT_EQ(Le32(bytes, 24), 44100u);
  EXPECT_EQ(bytes[22], 1);   // mono
  EXPECT_EQ(bytes[34], 16);  // bits
  EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44) << "data size";
  std::vector<int16_t> samples;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2)
    samples.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
  return samples;
}

// The stretches of the wave: each a run of sound (with its frequency from
// the number of sign changes) or of silence.
struct Stretch {
  bool sound;
  size_t samples;
  double hz;
};

std::vector<Stretch> Stretches(const std::vector<int16_t>& samples) {
  std::vector<Stretch> out;
  size_t i = 0;
  while (i < samples.size()) {
    // Any zero sample counts as silence, so a tone must swing between two nonzero levels to stay
    // one stretch.
    bool sound = samples[i] != 0;
    size_t start = i, flips = 0;
    while (i < samples.size() && (samples[i] != 0) == sound) {
      if (i > start && samples[i] != samples[i - 1]) ++flips;
      ++i;
    }
    size_t length = i - start;
    // Flips separate half waves, so there is one more half wave than flips. 39 flips in 882
    // samples (0.02 s) are 20 cycles, or 1000 Hz.
    out.push_back({sound, length, sound ? (flips + 1) / 2.0 / (length / 44100.0) : 0});
  }
  return out;
}

class SpeakerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_THROW(dir_ = harness::MakeTempDir("pollark_speaker"));
    path_ = dir_ + "/music.wav";
  }
  void TearDown() override {
    unsetenv("DORVIK_SPEAKER");
    // rmdir takes only an empty directory, so the file goes first.
    unlink(path_.c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_, path_;
};

TEST_F(SpeakerTest, WavHoldsEachToneAtItsFrequencyAndEachGapAsSilence) {
  setenv("DORVIK_SPEAKER", path_.c_str(), 1);
  auto speaker = host::OpenSpeaker();
  speaker->Tone(659, 0.437);  // E of octave 4 at T120 L4: 437 ms on, 62 ms off
  EXPECT_EQ(Samples(path_).size(), 19272u) << "whole and valid after the first call";
  speaker->Rest(0.062);
  speaker->Tone(1000, 0.020);
  speaker->Tone(18, 0.010);  // too low for the speaker: silence
  speaker->Tone(2000, 0.0);  // nothing at all
  auto stretches = Stretches(Samples(path_));
  ASSERT_EQ(stretches.size(), 4u);
  EXPECT_TRUE(stretches[0].sound);
  EXPECT_EQ(stretches[0].samples, 19272u);  // 0.437 s
  EXPECT_NEAR(stretches[0].hz, 659, 3);
  EXPECT_FALSE(stretches[1].sound);
  EXPECT_EQ(stretches[1].samples, 2734u);  // 0.062 s, counted on the running total
  EXPECT_TRUE(stretches[2].sound);
  EXPECT_EQ(stretches[2].samples, 882u);
  // One flip more or less in 0.02 s moves the result by 25 Hz, hence the wider tolerance.
  EXPECT_NEAR(stretches[2].hz, 1000, 30);
  EXPECT_FALSE(stretches[3].sound);
  EXPECT_EQ(stretches[3].samples, 441u);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(SpeakerTest, EveryKindWaitsAsLongAsTheSoundAsleep) {
  for (const char* kind : {"off", "auto", "wav"}) {
    if (std::string(kind) == "wav")
      setenv("DORVIK_SPEAKER", path_.c_str(), 1);
    else
      setenv("DORVIK_SPEAKER", kind, 1);
    auto speaker = host::OpenSpeaker();
    auto start = std::chrono::steady_clock::now();
    double cpu = CpuSeconds();
    for (int i = 0; i < 10; ++i) {
      speaker->Tone(500 + 100 * i, 0.015);
      speaker->Rest(0.005);
    }
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Ten rounds of 15 ms and 5 ms make 0.2 s; the bound leaves 1 ms of slack.
    EXPECT_GE(took, 0.199) << kind;
    EXPECT_LT(took, 0.4) << kind << ": the notes keep their tempo";
    // A busy loop would burn about the whole 0.2 s of processor time.
    EXPECT_LT(CpuSeconds() - cpu, 0.05) << kind << ": a timed sleep, not a spin";
  }
}

TEST_F(SpeakerTest, AFileThatCannotBeWrittenGivesSilenceThatStillWaits) {
  setenv("DORVIK_SPEAKER", (dir_ + "/missing/dir/music.wav").c_str(), 1);
  auto speaker = host::OpenSpeaker();
  auto start = std::chrono::steady_clock::now();
  speaker->Tone(440, 0.05);
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.049);
}

}  // namespace
