// ANSI music, pinned the same way: a music text in, the tones out (Hz and
// whole milliseconds; 0 Hz is silence).
#include "doorkit/ansi_music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/speaker.h"

namespace {

// Keeps tones and rests in one list, in the order the player makes them; a rest goes in as 0 Hz,
// so a test sees where each silence falls.
struct RecordingSpeaker : host::Speaker {
  std::vector<host::SpeakerEvent> events;
  void Tone(double hz, double seconds) override { events.push_back({hz, seconds}); }
  void Rest(double seconds) override { events.push_back({0, seconds}); }
};

struct Sound {
  int hz;
  long ms;
  bool operator==(const Sound&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Sound& s) {
  return out << "{" << s.hz << " Hz, " << s.ms << " ms}";
}

struct Case {
  const char* music;
  std::vector<Sound> want;
};

// Returns only this text's events: the list is cleared first, so one speaker and player can serve
// several texts in turn. Hertz are truncated, and seconds are rounded to the nearest millisecond.
std::vector<Sound> Play(doorkit::AnsiMusic& music, RecordingSpeaker& speaker,
                        std::string_view text) {
  speaker.events.clear();
  music.PlayMusic(text);
  std::vector<Sound> got;
  for (const host::SpeakerEvent& e : speaker.events)
    got.push_back({static_cast<int>(e.hz), std::lround(e.seconds * 1000)});
  return got;
}

// Every case starts from the start settings (octave 4, tempo 120, L4, MN).
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    RecordingSpeaker speaker;
    doorkit::AnsiMusic music(speaker);
    EXPECT_EQ(Play(music, speaker, c.music), c.want) << "music \"" << c.music << "\"";
  }
}

constexpr int kE4 = 1248;  // the table's entry 52
constexpr int kA4 = 1664;  // entry 57

// Entry 0 is silence and the notes start at 1. Twelve entries make an octave, so entries 1, 13 and
// 25 roughly double: 65, 131, 262.
TEST(AnsiMusic, FrequencyTable) {
  const auto& f = doorkit::NoteFrequency;
  EXPECT_EQ(f[0], 0);
  EXPECT_EQ(f[1], 65);
  EXPECT_EQ(f[12], 123);
  EXPECT_EQ(f[13], 131);
  EXPECT_EQ(f[24], 247);
  EXPECT_EQ(f[25], 262);
  EXPECT_EQ(f[52], kE4);
  EXPECT_EQ(f[57], kA4);
  EXPECT_EQ(f[84], 7904);
}

// At T120 a quarter note lasts 60000 / 120 = 500 ms. MN sounds 7/8 of it, 437 ms after truncation,
// and rests 62; MS splits it 375 and 125; ML sounds it whole with no rest. Dots lengthen only the
// tone, by half each: 437 * 1.5 gives 655 and 437 * 2.25 gives 983.
TEST(AnsiMusic, NoteLengthsAndArticulation) {
  RunCases({
      {"T120 L4 E", {{kE4, 437}, {0, 62}}},
      {"E", {{kE4, 437}, {0, 62}}},
      {"MLE", {{kE4, 500}}},
      {"MSE", {{kE4, 375}, {0, 125}}},
      {"MSMNE", {{kE4, 437}, {0, 62}}},
      {"MFE MBE", {{kE4, 437}, {0, 62}, {kE4, 437}, {0, 62}}},
      {"MlE", {{kE4, 437}, {0, 62}}},  // the letter after M is not upper-cased
      {"E8", {{kE4, 218}, {0, 31}}},
      {"E.", {{kE4, 655}, {0, 62}}},
      {"E..", {{kE4, 983}, {0, 62}}},
      {"E8.", {{kE4, 327}, {0, 31}}},
      {"L8E", {{kE4, 218}, {0, 31}}},
      {"L0E", {{kE4, 437}, {0, 62}}},
      {"T60E", {{kE4, 875}, {0, 125}}},
      {"T240L2E", {{kE4, 437}, {0, 62}}},
      {"L65540E", {{kE4, 437}, {0, 62}}},  // 16-bit digits: 65540 is 4
  });
}

// A note's entry is octave * 12 plus its step from C: E in octave 4 is 48 + 4 = 52, and B# in
// octave 6 is 72 + 11 + 1 = 84, the last one. O9 is out of range and leaves octave 4 in force,
// while < and > stop at 0 and 6.
TEST(AnsiMusic, PitchesAndOctaves) {
  RunCases({
      {"A", {{kA4, 437}, {0, 62}}},
      {"e", {{kE4, 437}, {0, 62}}},
      {"E#", {{1320, 437}, {0, 62}}},
      {"E+", {{1320, 437}, {0, 62}}},
      {"E-", {{1176, 437}, {0, 62}}},
      {"O9E", {{kE4, 437}, {0, 62}}},
      {"O2E", {{312, 437}, {0, 62}}},
      {"O6B#", {{7904, 437}, {0, 62}}},
      {"O0<C#", {{65, 437}, {0, 62}}},
      {"O0C", {{0, 437}, {0, 62}}},      // entry 0: silence
      {"O0C-", {{0, 437}, {0, 62}}},     // below the table: silence too
      {"O6>E", {{4992, 437}, {0, 62}}},  // ">" stops at 6
      {"O3>E<<E", {{kE4, 437}, {0, 62}, {312, 437}, {0, 62}}},
  });
}

// A rest made with N keeps the shortened 437 ms and has no gap after it; P takes the full length.
// P counts as a whole note when its number is 0 or left out, and the number is held at 64: 2000 /
// 64 gives 31 ms, for P100 too. N85 lies past the table and makes no event.
TEST(AnsiMusic, RestsPausesAndNumberedNotes) {
  RunCases({
      {"N0", {{0, 437}}},
      {"N", {{0, 437}}},
      {"N1", {{65, 437}, {0, 62}}},
      {"N52", {{kE4, 437}, {0, 62}}},
      {"N84", {{7904, 437}, {0, 62}}},
      {"N85", {}},
      {"N65536", {{0, 437}}},  // 16 bits: a rest
      {"P4", {{0, 500}}},
      {"P0", {{0, 2000}}},
      {"P", {{0, 2000}}},
      {"P1", {{0, 2000}}},
      {"P100", {{0, 31}}},
      {"P64", {{0, 31}}},
      {"T60P4", {{0, 1000}}},
  });
}

// 65536 wraps to 0 in 16 bits, so T65536 acts like T0 and leaves tempo 120.
TEST(AnsiMusic, UndefinedNumbersKeepTheCurrentSettings) {
  RunCases({
      {"T0E", {{kE4, 437}, {0, 62}}},
      {"TE", {{kE4, 437}, {0, 62}}},
      {"T65536E", {{kE4, 437}, {0, 62}}},
      {"E0", {{kE4, 437}, {0, 62}}},
  });
}

TEST(AnsiMusic, TextWithoutCommandsPlaysNothing) {
  RunCases({
      {"", {}},
      {"   ,;!123", {}},
      {"O", {}},
      {"M", {}},
  });
}

TEST(AnsiMusic, SettingsCarryOverToTheNextSequence) {
  RecordingSpeaker speaker;
  doorkit::AnsiMusic music(speaker);
  EXPECT_TRUE(Play(music, speaker, "T60 L8 MS O2").empty());
  EXPECT_EQ(Play(music, speaker, "E"), (std::vector<Sound>{{312, 375}, {0, 125}}));
  music.Reset();
  EXPECT_EQ(Play(music, speaker, "E"), (std::vector<Sound>{{kE4, 437}, {0, 62}}));
}

TEST(AnsiMusic, TheLastOf255CharactersIsNeverACommand) {
  RecordingSpeaker speaker;
  doorkit::AnsiMusic music(speaker);
  EXPECT_TRUE(Play(music, speaker, std::string(254, ' ') + "E").empty());
  // Here E is character 254 and still a command, and the 8 at 255 is still read as its length: 218
  // ms, not 437.
  EXPECT_EQ(Play(music, speaker, std::string(253, ' ') + "E8").size(), 2u);
  EXPECT_EQ(Play(music, speaker, std::string(253, ' ') + "E8")[0], (Sound{kE4, 218}));
  EXPECT_EQ(Play(music, speaker, std::string(253, ' ') + "E").size(), 2u);
}

// Hostile texts: every wait is bounded and one sequence sounds at most a
// minute in all, whatever the numbers say.
TEST(AnsiMusic, HostileNumbersCannotStallTheDoor) {
  // At T1 L1 a single note would last 4 * 60000 ms, four minutes, so several of these texts must
  // run into the limits.
  const std::vector<std::string> hostile = {
      "T1L1" + std::string(200, 'C'),
      "T1L1C" + std::string(200, '.'),
      "E" + std::string(250, '.'),
      std::string(120, 'P'),
      "T1" + std::string(100, 'N'),
      "E99999999999999999999999",
      "T65535L65535" + std::string(200, 'E'),
      "MLT1L1N1",
  };
  for (const std::string& text : hostile) {
    RecordingSpeaker speaker;
    doorkit::AnsiMusic music(speaker);
    music.PlayMusic(text);
    double total = 0;
    for (const host::SpeakerEvent& e : speaker.events) {
      EXPECT_GT(e.seconds, 0);
      EXPECT_LE(e.seconds, doorkit::AnsiMusic::kMaxWaitMs / 1000.0);
      total += e.seconds;
    }
    EXPECT_LE(total, doorkit::AnsiMusic::kMaxSequenceMs / 1000.0) << text.substr(0, 20);
  }
}

TEST(AnsiMusic, AnyBytesAreSafe) {
  RecordingSpeaker speaker;
  doorkit::AnsiMusic music(speaker);
  // The fixed seed gives the same bytes in every run. One player takes all the rounds, so a text
  // starts from whatever settings the last one left.
  uint32_t seed = 99;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
      seed = seed * 1103515245 + 12345;
      text.push_back(static_cast<char>(seed >> 16));
    }
    music.PlayMusic(text);
    EXPECT_GE(music.Settings().MusicOctave, 0);
    EXPECT_LE(music.Settings().MusicOctave, 6);
  }
}

}  // namespace
