#pragma once
// Reading back what the door played into DORVIK_SPEAKER=<file>.wav: the
// samples cut into stretches of tone and silence, each measured.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace sysope2e {

struct Wav {
  int sampleRate = 0;
  std::vector<int16_t> samples;
};

inline uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
inline uint16_t Le16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// A mono 16-bit PCM file with its 44-byte header, as the speaker writes it.
inline ::testing::AssertionResult ReadWav(const std::string& path, Wav& wav) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44)
    return ::testing::AssertionFailure() << path << ": " << bytes.size() << " bytes";
  if (bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0 ||
      bytes.compare(36, 4, "data") != 0)
    return ::testing::AssertionFailure() << path << ": not a plain .wav";
  if (Le16(bytes, 20) != 1 || Le16(bytes, 22) != 1 || Le16(bytes, 34) != 16)
    return ::testing::AssertionFailure() << path << ": not mono 16-bit PCM";
  uint32_t dataBytes = Le32(bytes, 40);
  if (44 + dataBytes > bytes.size())
    return ::testing::AssertionFailure() << path << ": data cut short";
  wav.sampleRate = static_cast<int>(Le32(bytes, 24));
  wav.samples.resize(dataBytes / 2);
  for (size_t i = 0; i < wav.samples.size(); ++i)
    wav.samples[i] = static_cast<int16_t>(Le16(bytes, 44 + 2 * i));
  return ::testing::AssertionSuccess();
}

// One stretch: a tone (hz > 0) or silence (hz == 0).
struct Stretch {
  double hz;
  double ms;
};

// The frequency of a square wave from its sign changes.
inline double SquareHz(const std::vector<int16_t>& samples, size_t from, size_t to, int rate) {
  size_t changes = 0;
  // Counted over a span of the stretch: GCC 12 at -O3 cannot bound a loop
  // of vector indexes here and warns of an overflowing iteration.
  std::span<const int16_t> run(samples.data() + from, to - from);
  for (size_t i = 1; i < run.size(); ++i)
    if ((run[i] > 0) != (run[i - 1] > 0)) ++changes;
  return changes / 2.0 / ((to - from) / static_cast<double>(rate));
}

// Runs of silence and of sound (a sound run is one tone here: a tone
// followed straight by another of a different pitch is not told apart).
inline std::vector<Stretch> Stretches(const Wav& wav) {
  std::vector<Stretch> out;
  size_t i = 0;
  const auto& s = wav.samples;
  while (i < s.size()) {
    size_t j = i;
    bool silent = s[i] == 0;
    while (j < s.size() && (s[j] == 0) == silent) ++j;
    double ms = (j - i) * 1000.0 / wav.sampleRate;
    out.push_back({silent ? 0.0 : SquareHz(s, i, j, wav.sampleRate), ms});
    i = j;
  }
  return out;
}

// The stretches match: the same kinds, pitches within 1 % and lengths
// to the millisecond (a sample is 0.023 ms).
inline ::testing::AssertionResult SameStretches(const std::vector<Stretch>& got,
                                                const std::vector<Stretch>& want) {
  auto describe = [](const std::vector<Stretch>& list) {
    std::string text;
    for (const Stretch& s : list)
      text +=
          (s.hz > 0 ? "\n  tone " + std::to_string(s.hz) + " Hz " : std::string("\n  silence ")) +
          std::to_string(s.ms) + " ms";
    return text;
  };
  bool same = got.size() == want.size();
  for (size_t i = 0; same && i < got.size(); ++i) {
    if ((got[i].hz > 0) != (want[i].hz > 0)) same = false;
    if (want[i].hz > 0 && std::fabs(got[i].hz - want[i].hz) > want[i].hz * 0.01) same = false;
    if (std::fabs(got[i].ms - want[i].ms) > 0.1) same = false;
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "played:" << describe(got) << "\nwanted:" << describe(want);
}

}  // namespace sysope2e
