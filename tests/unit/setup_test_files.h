#pragma once
// For the setup's unit tests: help files, booth files and answer files made
// byte by byte, and a setup state on a scripted console in a scratch
// directory.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/data_records.h"
#include "data_test_dir.h"
#include "setup/setup_state.h"
#include "setup_fake_console.h"

namespace setuptest {

using datatest::Bytes;

inline void PutInt32(Bytes& out, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

struct TopicSpec {
  std::string name;
  std::vector<std::string> lines;
};

// A help file as the help compiler lays it out: count, index, texts.
inline Bytes HelpFile(const std::vector<TopicSpec>& topics) {
  Bytes out(4 + 64 * topics.size(), 0);
  PutInt32(out, 0, static_cast<int32_t>(topics.size()));
  for (size_t i = 0; i < topics.size(); ++i) {
    size_t entry = 4 + 64 * i;
    out[entry] = static_cast<uint8_t>(topics[i].name.size());
    for (size_t k = 0; k < topics[i].name.size(); ++k)
      out[entry + 1 + k] = static_cast<uint8_t>(topics[i].name[k]);
    PutInt32(out, entry + 31, static_cast<int32_t>(out.size() - 4));
    PutInt32(out, entry + 35, static_cast<int32_t>(topics[i].lines.size()));
    for (const std::string& line : topics[i].lines) {
      out.push_back(static_cast<uint8_t>(line.size()));
      out.insert(out.end(), line.begin(), line.end());
    }
  }
  return out;
}

// An answer file: the texts as counted strings end to end. `At` gives each
// text's position.
struct AnswerFile {
  Bytes bytes;
  int32_t Add(const std::string& text) {
    auto at = static_cast<int32_t>(bytes.size());
    bytes.push_back(static_cast<uint8_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return at;
  }
};

inline data::BoothRecord Booth(const std::string& topic, const std::vector<int32_t>& positions,
                               const std::vector<uint16_t>& votes = {}) {
  data::BoothRecord b;
  b.Topic.Set(topic);
  b.Question.Set("Q " + topic);
  b.Creator.Set("Creator " + topic);
  b.AnswerPos.fill(-1);
  for (size_t j = 0; j < positions.size(); ++j) b.AnswerPos[j] = positions[j];
  for (size_t j = 0; j < votes.size(); ++j) b.VoteCount[j] = votes[j];
  return b;
}

inline Bytes BoothFile(const std::vector<data::BoothRecord>& booths) {
  Bytes out(booths.size() * data::BoothRecord::kSize);
  for (size_t i = 0; i < booths.size(); ++i)
    booths[i].Encode(std::span<uint8_t, data::BoothRecord::kSize>(
        out.data() + i * data::BoothRecord::kSize, data::BoothRecord::kSize));
  return out;
}

inline std::vector<data::BoothRecord> ReadBoothFile(const std::string& name = "PLARK.DAT") {
  Bytes bytes = datatest::ReadFileBytes(name);
  std::vector<data::BoothRecord> out;
  for (size_t at = 0; at + data::BoothRecord::kSize <= bytes.size(); at += data::BoothRecord::kSize)
    out.push_back(data::BoothRecord::Decode(std::span<const uint8_t, data::BoothRecord::kSize>(
        bytes.data() + at, data::BoothRecord::kSize)));
  return out;
}

// The answer text at a position of an answer file's bytes.
inline std::string AnswerAt(const Bytes& file, int32_t position) {
  size_t at = static_cast<size_t>(position);
  if (at >= file.size()) return "<past end>";
  return std::string(file.begin() + static_cast<long>(at) + 1,
                     file.begin() + static_cast<long>(at) + 1 + file[at]);
}

// Every colour its own value, so no two roles look alike.
inline data::ConfigRecord DistinctColours() {
  data::ConfigRecord c;
  c.ShadeColor = 0;
  c.FrameColor1 = 1;
  c.FrameColor2 = 2;
  c.FrameColor3 = 3;
  c.FrameColor4 = 3;
  c.FrameColor5 = 4;
  c.NormalColor = 5;
  c.HighlightColor = 6;
  c.BorderColor = 7;
  c.HotkeyColor = 8;
  c.UpperColor = 9;
  c.LowerColor = 10;
  c.DigitColor = 11;
  c.SymbolColor = 12;
  c.InputColor = 13;
  c.BarUpperColor = 14;
  c.BarLowerColor = 15;
  c.InputBackColor = 2;
  c.BarBackColor = 4;
  return c;
}

class SetupTest : public datatest::DataDir {
 protected:
  void SetUp() override {
    datatest::DataDir::SetUp();
    state_ = std::make_unique<setup::SetupState>(console_);
  }
  host::TextScreen& Screen() { return console_.Screen(); }
  setup::SetupState& State() { return *state_; }

  FakeConsole console_;
  std::unique_ptr<setup::SetupState> state_;
};

}  // namespace setuptest
