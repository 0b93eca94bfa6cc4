#pragma once
// Shared by the door's end-to-end tests: a node directory made from records
// (configuration, booths with answers and votes, callers), the door started
// on it with a caller on a pty and the sysop's console on another, and the
// data files decoded afterwards.

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/dates.h"
#include "data/config_record.h"
#include "data/data_records.h"
#include "host/clock.h"
#include "tests/harness/harness.h"

namespace harness {

inline std::string Utf(std::string_view cp437) { return Cp437ToUtf8(cp437); }

// A packed date and time of today, as the door will see it (TZ=UTC).
inline uint32_t PackedToday() {
  static std::unique_ptr<host::Clock> clock = host::MakeRealClock();
  return common::PackedNow(*clock);
}

struct Node {
  TempDir dir;
  data::ConfigRecord config;
  DorinfoFields dorinfo;
  std::vector<data::BoothRecord> booths;
  std::string answers;  // PLARK.ASW
  std::vector<data::UserRecord> users;
  bool writeConfig = true;

  // A booth with its answers; `votedBy` are user record numbers.
  data::BoothRecord& AddBooth(std::string_view topic, std::string_view question,
                              const std::vector<std::string>& texts,
                              const std::vector<uint16_t>& votes = {}, bool allowNew = false,
                              const std::vector<int>& votedBy = {}) {
    data::BoothRecord booth;
    booth.Topic.Set(topic);
    booth.Question.Set(question);
    booth.Creator.Set("Anna Smith");
    booth.AllowNew = allowNew ? 1 : 0;
    for (size_t j = 0; j < texts.size() && j < data::kAnswerSlots; ++j) {
      booth.AnswerPos[j] = static_cast<int32_t>(answers.size());
      answers += data::EncodeAnswer(texts[j]);
      if (j < votes.size()) booth.VoteCount[j] = votes[j];
    }
    if (texts.size() < data::kAnswerSlots) booth.AnswerPos[texts.size()] = -1;
    for (int u : votedBy) booth.Voted[static_cast<size_t>(u)] = 1;
    booths.push_back(booth);
    return booths.back();
  }

  int AddUser(std::string_view name, uint32_t lastUsed = PackedToday()) {
    data::UserRecord user;
    user.Name.Set(name);
    user.LastUsed = lastUsed;
    users.push_back(user);
    return static_cast<int>(users.size()) - 1;
  }

  void Write() const {
    if (writeConfig) {
      std::array<uint8_t, data::ConfigRecord::kSize> raw{};
      config.Encode(raw);
      data::ScrambleRecord(raw.data(), raw.size());
      dir.WriteFile("PLARK.CFG", std::string(raw.begin(), raw.end()));
    }
    std::string dat;
    for (const data::BoothRecord& b : booths) {
      std::array<uint8_t, data::BoothRecord::kSize> raw{};
      b.Encode(raw);
      dat.append(raw.begin(), raw.end());
    }
    if (!booths.empty()) dir.WriteFile("PLARK.DAT", dat);
    if (!answers.empty()) dir.WriteFile("PLARK.ASW", answers);
    std::string usr;
    for (const data::UserRecord& u : users) {
      std::array<uint8_t, data::UserRecord::kSize> raw{};
      u.Encode(raw);
      usr.append(raw.begin(), raw.end());
    }
    if (!users.empty()) dir.WriteFile("PLARK.USR", usr);
    dir.WriteDorinfo(dorinfo);
  }

  // The door with the caller on a pty and the sysop's console on another.
  Program Door() const {
    Write();
    Program p = Program::Plark({"-P" + dir.Work() + "/"});
    p.cwd = dir.Work();
    p.line = LineKind::Stdio;
    p.console = ConsoleKind::Device;
    return p;
  }

  // ---- The files as the door left them ----------------------------------
  std::vector<data::BoothRecord> ReadBooths() const {
    std::string dat = dir.ReadFile("PLARK.DAT");
    std::vector<data::BoothRecord> out;
    for (size_t at = 0; at + data::BoothRecord::kSize <= dat.size();
         at += data::BoothRecord::kSize) {
      std::span<const uint8_t, data::BoothRecord::kSize> bytes(
          reinterpret_cast<const uint8_t*>(dat.data() + at), data::BoothRecord::kSize);
      out.push_back(data::BoothRecord::Decode(bytes));
    }
    return out;
  }
  std::vector<data::UserRecord> ReadUsers() const {
    std::string usr = dir.ReadFile("PLARK.USR");
    std::vector<data::UserRecord> out;
    for (size_t at = 0; at + data::UserRecord::kSize <= usr.size(); at += data::UserRecord::kSize) {
      std::span<const uint8_t, data::UserRecord::kSize> bytes(
          reinterpret_cast<const uint8_t*>(usr.data() + at), data::UserRecord::kSize);
      out.push_back(data::UserRecord::Decode(bytes));
    }
    return out;
  }
  // A booth's answer texts, read from PLARK.ASW at its AnswerPos entries.
  std::vector<std::string> AnswersOf(const data::BoothRecord& booth) const {
    std::string asw = dir.ReadFile("PLARK.ASW");
    std::vector<std::string> out;
    for (int j = 0; j < data::AnswerCount(booth); ++j) {
      size_t at = static_cast<size_t>(booth.AnswerPos[static_cast<size_t>(j)]);
      std::string_view rest =
          at < asw.size() ? std::string_view(asw).substr(at) : std::string_view();
      out.push_back(data::DecodeAnswer(std::span<const uint8_t>(
          reinterpret_cast<const uint8_t*>(rest.data()), std::min<size_t>(rest.size(), 256))));
    }
    return out;
  }
};

// ---- Driving the door ------------------------------------------------------

// The bar of the main menu: where each item's text starts.
struct ItemSpot {
  int column, row;
};
inline constexpr ItemSpot kItems[4] = {{30, 11}, {33, 12}, {34, 13}, {35, 14}};

// Item `item` is the one drawn on the bar's background (blue by default).
inline ::testing::AssertionResult WaitForItem(Side& caller, int item, int barBack = 1) {
  return caller.WaitUntil(
      [&](const VTerminal& t) {
        for (int i = 1; i <= 4; ++i) {
          bool lit = t.Bg(kItems[i - 1].column + 1, kItems[i - 1].row) == barBack;
          if (lit != (i == item)) return false;
        }
        return t.Cursor() == Position{44, 20};
      },
      "the bar on item " + std::to_string(item));
}

// The door's prompts and marks, where each stands on the caller's screen.
// A whole-file write lock on one of the node's files, held as another door
// holds it. Nothing else in the test may open that file while it is held:
// closing any descriptor of the file would drop the lock.
class HeldFileLock {
 public:
  explicit HeldFileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLK, &lock) == 0;
  }
  ~HeldFileLock() { Release(); }
  HeldFileLock(const HeldFileLock&) = delete;
  HeldFileLock& operator=(const HeldFileLock&) = delete;
  bool Held() const { return held_; }
  // True when the lock was held and is now given up.
  bool Release() {
    if (fd_ < 0) return false;
    struct flock lock {};
    lock.l_type = F_UNLCK;
    lock.l_whence = SEEK_SET;
    bool released = held_ && ::fcntl(fd_, F_SETLK, &lock) == 0;
    ::close(fd_);
    fd_ = -1;
    held_ = false;
    return released;
  }

 private:
  int fd_;
  bool held_ = false;
};

struct Prompt {
  std::string_view text;
  int column, row;
};
inline constexpr Prompt kTitle{"press [enter] to continue", 29, 18};
inline constexpr Prompt kMainMenu{"Main Menu", 38, 8};
inline constexpr Prompt kSelect{"Select: ", 4, 21};
inline constexpr Prompt kMore{"More? (Y/n)", 4, 21};
inline constexpr Prompt kVoteOnAllNew{"Vote on all new topics? (Y/n)", 4, 21};
inline constexpr Prompt kVoteForThis{"Vote for this? (Y/n)? ", 4, 22};
inline constexpr Prompt kResults{"enter", 73, 21};  // a booth's results, waiting for Enter
inline constexpr Prompt kSave{"Save? (Y/n)", 4, 21};
inline constexpr Prompt kTopicAdded{"Topic Added", 4, 21};

inline ::testing::AssertionResult WaitFor(Side& side, const Prompt& prompt) {
  return side.WaitForText(prompt.text, prompt.column, prompt.row);
}

// The keys, then the prompt they lead to.
inline ::testing::AssertionResult SendUntil(Side& side, std::string_view keys,
                                            const Prompt& prompt) {
  side.Send(keys);
  return WaitFor(side, prompt);
}

// A list of booths or answers drawn down to `text` at the start of `row`,
// and its prompt after it.
inline ::testing::AssertionResult WaitForList(Side& side, std::string_view text, int row) {
  auto shown = side.WaitForText(text, 1, row);
  if (!shown) return shown;
  return WaitFor(side, kSelect);
}

// Past the title to the main menu, the bar on item 1.
inline ::testing::AssertionResult ToMainMenu(DoorProcess& door) {
  auto shown = WaitFor(door.Caller(), kTitle);
  if (!shown) return shown;
  door.Caller().Send("\r");
  auto menu = WaitFor(door.Caller(), kMainMenu);
  if (!menu) return menu;
  return WaitForItem(door.Caller(), 1);
}

// From the main menu into the booth list of item 1 (vote) or 2 (results).
inline ::testing::AssertionResult ToBoothList(DoorProcess& door, int item) {
  auto menu = ToMainMenu(door);
  if (!menu) return menu;
  door.Caller().Send(item == 1 ? "\r" : "2\r");
  return door.Caller().WaitForText(item == 1 ? "Voting" : "View Results", item == 1 ? 37 : 34, 5);
}

// Main menu item 3, on to the topic prompt.
inline ::testing::AssertionResult ToCreate(DoorProcess& door) {
  auto menu = ToMainMenu(door);
  if (!menu) return menu;
  door.Caller().Send("22\r");
  return door.Caller().WaitForText("[Enter Topic]", 34, 6);
}

// Moves the door's clock past a message pause until `text` shows: a move
// that lands before the pause has started its clock is simply made again.
inline ::testing::AssertionResult PassPause(DoorProcess& door, double seconds,
                                            std::string_view text, int column, int row) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    door.AdvanceClock(seconds);
    if (door.Caller().WaitForText(text, column, row, 0.25)) return ::testing::AssertionSuccess();
  }
  return door.Caller().WaitForText(text, column, row);
}
inline ::testing::AssertionResult PassPause(DoorProcess& door, double seconds,
                                            const Prompt& prompt) {
  return PassPause(door, seconds, prompt.text, prompt.column, prompt.row);
}

// The caller's screen once the door waits for input again.
inline ::testing::AssertionResult Settled(DoorProcess& door) {
  return door.Caller().WaitForQuiet(0.15);
}

}  // namespace harness
