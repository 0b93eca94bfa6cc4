#pragma once
// Shared by the setup's end-to-end tests: the setup started in a scratch
// directory on a pty, PLARK.CFG and data files made and read, the menu bar
// and whole screens compared.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "data/config_record.h"
#include "data/data_records.h"
#include "tests/harness/harness.h"

namespace harness {

inline Program SetupIn(const TempDir& dir) {
  Program p = Program::Plsetup();
  p.cwd = dir.Work();
  return p;
}

inline void InstallHelp(const TempDir& dir) {
  dir.CopyIn(std::string(POLLARK_BIN_DIR) + "/PLSETUP.HLP", "PLSETUP.HLP");
}

inline data::ConfigRecord DecodeConfig(const std::string& bytes) {
  std::array<uint8_t, data::ConfigRecord::kSize> raw{};
  for (size_t i = 0; i < raw.size() && i < bytes.size(); ++i)
    raw[i] = static_cast<uint8_t>(bytes[i]);
  data::UnscrambleRecord(raw.data(), raw.size());
  return data::ConfigRecord::Decode(raw);
}

inline std::string EncodeConfig(const data::ConfigRecord& config) {
  std::array<uint8_t, data::ConfigRecord::kSize> raw{};
  config.Encode(raw);
  data::ScrambleRecord(raw.data(), raw.size());
  return std::string(raw.begin(), raw.end());
}

// Booth files and answer files, made and read.
inline data::BoothRecord MakeBooth(const std::string& topic, const std::string& question,
                                   const std::string& creator,
                                   const std::vector<int32_t>& positions = {},
                                   const std::vector<uint16_t>& votes = {}) {
  data::BoothRecord b;
  b.Topic.Set(topic);
  b.Question.Set(question);
  b.Creator.Set(creator);
  b.AnswerPos.fill(-1);
  for (size_t j = 0; j < positions.size(); ++j) b.AnswerPos[j] = positions[j];
  for (size_t j = 0; j < votes.size(); ++j) b.VoteCount[j] = votes[j];
  return b;
}

inline std::string BoothBytes(const std::vector<data::BoothRecord>& booths) {
  std::string out;
  for (const data::BoothRecord& b : booths) {
    std::array<uint8_t, data::BoothRecord::kSize> raw{};
    b.Encode(raw);
    out.append(raw.begin(), raw.end());
  }
  return out;
}

inline std::vector<data::BoothRecord> ReadBooths(const TempDir& dir) {
  std::string bytes = dir.ReadFile("PLARK.DAT");
  std::vector<data::BoothRecord> out;
  for (size_t at = 0; at + data::BoothRecord::kSize <= bytes.size();
       at += data::BoothRecord::kSize) {
    std::array<uint8_t, data::BoothRecord::kSize> raw{};
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(bytes[at + i]);
    out.push_back(data::BoothRecord::Decode(raw));
  }
  return out;
}

struct Answers {
  std::string bytes;
  int32_t Add(const std::string& text) {
    auto at = static_cast<int32_t>(bytes.size());
    bytes.push_back(static_cast<char>(text.size()));
    bytes += text;
    return at;
  }
};

inline std::string AnswerAt(const std::string& file, int32_t position) {
  auto at = static_cast<size_t>(position);
  if (position < 0 || at >= file.size()) return "<none>";
  return file.substr(at + 1, static_cast<uint8_t>(file[at]));
}

// The menu items' bars: where they start and how long they are.
struct MenuBar {
  int column, row, length;
};
inline constexpr MenuBar kMenuBars[4] = {{28, 11, 23}, {29, 12, 21}, {31, 13, 18}, {32, 14, 15}};

// Item `item` shows the bar (bar background) and no other item does.
inline ::testing::AssertionResult WaitForBar(Side& console, int item, int barBack = 1) {
  return console.WaitUntil(
      [&](const VTerminal& t) {
        for (int i = 1; i <= 4; ++i) {
          const MenuBar& b = kMenuBars[i - 1];
          bool lit = t.Bg(b.column + 1, b.row) == barBack;
          if (lit != (i == item)) return false;
        }
        return true;
      },
      "the bar on item " + std::to_string(item));
}

// The main menu is drawn (its first item in place).
inline ::testing::AssertionResult WaitForMainMenu(Side& console) {
  return console.WaitForText("General Setup Options", 29, 11);
}

// From the main menu, Enter on item 3 (booth operations).
inline ::testing::AssertionResult EnterBoothOperations(Side& con) {
  auto ok = WaitForMainMenu(con);
  if (!ok) return ok;
  con.SendKey(Key::Down);
  con.SendKey(Key::Down);
  ok = WaitForBar(con, 3);
  if (!ok) return ok;
  con.SendKey(Key::Enter);
  return ok;
}

// Leaving the setup with packing pending asks first.
inline ::testing::AssertionResult WaitForPackQuestion(Side& console) {
  return console.WaitForText("Pack datafile now? (Y/N)", 21, 14);
}

// A field editor has the cursor on `row`: what is typed now edits that field.
inline ::testing::AssertionResult WaitForFieldCursor(Side& console, int row) {
  return console.WaitUntil(
      [row](const VTerminal& t) { return t.CursorVisible() && t.Cursor().row == row; },
      "the field editor's cursor on row " + std::to_string(row));
}

// The setup has acted on every key sent so far: it reads F1 only after
// them, opens the help window (its corners at 10,6 and 71,6) and Esc puts
// the screen back. For checking that a key changed nothing.
inline ::testing::AssertionResult WaitForKeysDone(Side& console) {
  auto helpShown = [](const VTerminal& t) {
    return t.At(10, 6).cp437 == 0xC9 && t.At(71, 6).cp437 == 0xBB;
  };
  console.SendKey(Key::F1);
  auto ok = console.WaitUntil(helpShown, "the help window");
  if (!ok) return ok;
  console.SendKey(Key::Esc);
  return console.WaitUntil([&](const VTerminal& t) { return !helpShown(t); },
                           "the help window closed");
}

// Every cell's glyph and attribute, to compare whole screens.
inline std::string ScreenDump(const VTerminal& t) {
  std::string out;
  for (int row = 1; row <= t.Rows(); ++row) out += t.Row(row) + "\n";
  return out + t.AttributeSnapshot();
}

}  // namespace harness
