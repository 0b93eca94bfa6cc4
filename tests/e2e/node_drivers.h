#pragma once
// Callers, a cleanup and a packing setup driven through whole visits on a
// node directory many programs share, for the load tests. Each driver
// records what the screens confirmed; a program that ends early (killed, or
// hung up) leaves the driver with the step it was waiting for in `error`.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "door_e2e.h"

namespace harness {

inline std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
inline std::string Three(int n) { return (n < 100 ? "0" : "") + Two(n); }

inline std::string Trim(std::string s) {
  size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// What a visit saw confirmed on its screens.
struct VisitLog {
  std::vector<std::string> votes;                           // topics, one per confirmed vote
  std::vector<std::pair<std::string, std::string>> others;  // topic, own answer
  bool created = false;
  int exitCode = kStillRunning;
  std::string error;
  double seconds = 0;
};

#define NODE_STEP(cond)                                        \
  do {                                                         \
    ::testing::AssertionResult step_ = (cond);                 \
    if (!step_) {                                              \
      log.error = std::string(#cond) + ": " + step_.message(); \
      return;                                                  \
    }                                                          \
  } while (0)

// The main menu's bar on `item`, however long a loaded machine takes.
inline ::testing::AssertionResult BarOn(Side& caller, int item, double timeout) {
  return caller.WaitUntil(
      [item](const VTerminal& t) {
        for (int i = 1; i <= 4; ++i) {
          bool lit = t.Bg(kItems[i - 1].column + 1, kItems[i - 1].row) == 1;
          if (lit != (i == item)) return false;
        }
        return t.Cursor() == Position{44, 20};
      },
      "the bar on item " + std::to_string(item), timeout);
}

// A booth's answers and its "Select: " prompt (or "More?" within the
// answers). The results page also leaves a "Select: " behind for a moment
// before the frame is drawn over it; its lines carry percentages.
inline bool BoothPage(const VTerminal& s) {
  if (!s.HasTextAt("Select: ", 4, 21) && !s.HasTextAt("More? (Y/n)", 4, 21)) return false;
  std::string first = s.RowTrimmed(9);
  return first.rfind("[01] ", 0) == 0 && first.find('%') == std::string::npos;
}

// A message pause ends on the door's clock, which only the test moves.
inline ::testing::AssertionResult PastPause(DoorProcess& door, std::string_view text, int column,
                                            int row, double timeout) {
  for (int attempt = 0; attempt < 40; ++attempt) {
    door.AdvanceClock(2.5);
    if (door.Caller().WaitForText(text, column, row, 0.5)) return ::testing::AssertionSuccess();
  }
  return door.Caller().WaitForText(text, column, row, timeout);
}

// What one caller does on each booth and the booth it creates.
struct VisitPlan {
  // The caller's own answer to give through "Other" on this booth, or "".
  std::function<std::string(const std::string& topic)> ownAnswer;
  // Otherwise the number of the listed answer to vote for.
  std::function<int(const std::string& topic)> choice;
  std::string createdTopic, createdQuestion;
  std::function<void()> onVote;  // after each confirmed vote
};

// One caller: vote on all new booths, then create one, then leave by the
// normal end (with its cleanup).
inline void VoteCreateAndLeave(DoorProcess& door, const VisitPlan& plan, VisitLog& log, double t) {
  auto start = std::chrono::steady_clock::now();
  Side& caller = door.Caller();
  const VTerminal& screen = caller.Screen();

  NODE_STEP(caller.WaitForText("press [enter] to continue", 29, 18, t));
  caller.Send("\r");
  NODE_STEP(caller.WaitForText("Main Menu", 38, 8, t));
  NODE_STEP(BarOn(caller, 1, t));
  caller.Send("\r");
  // The list pages at eleven: stop it, then take every booth in turn.
  NODE_STEP(caller.WaitUntil(
      [](const VTerminal& s) {
        return s.HasTextAt("More? (Y/n)", 4, 21) ||
               s.HasTextAt("Vote on all new topics? (Y/n)", 4, 21);
      },
      "the list's question", t));
  if (screen.HasTextAt("More? (Y/n)", 4, 21)) {
    caller.Send("n");
    NODE_STEP(caller.WaitForText("Vote on all new topics? (Y/n)", 4, 21, t));
  }
  caller.Send("y");
  for (;;) {
    NODE_STEP(caller.WaitUntil(
        [](const VTerminal& s) { return BoothPage(s) || s.HasTextAt("Main Menu", 38, 8); },
        "the next booth or the menu", t));
    if (screen.HasTextAt("Main Menu", 38, 8)) break;
    if (screen.HasTextAt("More? (Y/n)", 4, 21)) {
      caller.Send("y");
      NODE_STEP(caller.WaitForText("Select: ", 4, 21, t));
    }
    // Row 5 inside the frame: columns 4 to 77.
    const std::string topic = Trim(screen.Text(4, 5, 74));
    int otherNumber = 0;
    for (int row = 9; row <= 19; ++row) {
      std::string line = screen.RowTrimmed(row);
      if (line.size() == 10 && line.substr(5) == "Other")
        otherNumber = std::stoi(line.substr(1, 2));
    }
    const std::string own = otherNumber > 0 ? plan.ownAnswer(topic) : std::string();
    if (!own.empty()) {
      caller.Send(std::to_string(otherNumber) + "\r");
      NODE_STEP(caller.WaitForText("[Enter New Vote Choice]", 29, 6, t));
      caller.Send(own + "\r");
      NODE_STEP(caller.WaitForText("Vote for this? (Y/n)? ", 4, 22, t));
      caller.Send("y");
      NODE_STEP(caller.WaitForText("enter", 73, 21, t));
      log.others.emplace_back(topic, own);
    } else {
      caller.Send(std::to_string(plan.choice(topic)) + "\r");
      NODE_STEP(caller.WaitForText("Vote for this? (Y/n)? ", 4, 22, t));
      caller.Send("y");
      NODE_STEP(caller.WaitForText("enter", 73, 21, t));
    }
    log.votes.push_back(topic);
    if (plan.onVote) plan.onVote();
    caller.Send("\r");
  }

  NODE_STEP(BarOn(caller, 1, t));
  caller.Send("22\r");
  NODE_STEP(caller.WaitForText("[Enter Topic]", 34, 6, t));
  caller.Send(plan.createdTopic + "\r");
  NODE_STEP(caller.WaitForText("[Enter Question]", 32, 6, t));
  caller.Send(plan.createdQuestion + "\r");
  NODE_STEP(caller.WaitForText("Enter Possible Answer #01", 4, 21, t));
  caller.Send("Alpha\rBeta\r\r");
  NODE_STEP(caller.WaitForText("Allow users to add their own responses", 4, 21, t));
  caller.Send("y");
  NODE_STEP(caller.WaitForText("Save? (Y/n)", 4, 21, t));
  caller.Send("y");
  NODE_STEP(caller.WaitForText("Topic Added", 4, 21, t));
  log.created = true;
  NODE_STEP(PastPause(door, "Main Menu", 38, 8, t));
  NODE_STEP(BarOn(caller, 3, t));
  caller.Send("2\r");  // item 4, Return to BBS: the normal end with its cleanup
  log.exitCode = door.WaitForExit(t);
  log.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A caller who only passes through: past the title to the menu and out by
// the normal end, whose cleanup removes the callers long gone.
inline void PassThrough(DoorProcess& door, VisitLog& log, double t) {
  Side& caller = door.Caller();
  NODE_STEP(caller.WaitForText("press [enter] to continue", 29, 18, t));
  caller.Send("\r");
  NODE_STEP(caller.WaitForText("Main Menu", 38, 8, t));
  NODE_STEP(BarOn(caller, 1, t));
  caller.Send("8\r");
  log.exitCode = door.WaitForExit(t);
}

// The setup, started with PackPending set, leaves at once and packs;
// `answering` runs just before the answer Y goes out, `packing` just after.
inline void LeaveAndPack(DoorProcess& setup, VisitLog& log, double t,
                         const std::function<void()>& packing = {},
                         const std::function<void()>& answering = {}) {
  Side& con = setup.Console();
  NODE_STEP(con.WaitForText("General Setup Options", 29, 11, t));
  con.SendKey(Key::Esc);
  NODE_STEP(con.WaitForText("Pack datafile now? (Y/N)", 21, 14, t));
  if (answering) answering();
  con.Send("y");
  if (packing) packing();
  log.exitCode = setup.WaitForExit(t);
}

#undef NODE_STEP

}  // namespace harness
