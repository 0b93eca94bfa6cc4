// F4-F7 and the confirmation prompt, on a clock the test drives.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "doorkit/sysop_keys.h"
#include "sysop_fakes.h"

namespace {

using kittest::ExitCodeOf;
using sysoptest::SysopKit;

// Drives the sysop's confirmation prompt and the actions built on it, plus the beep and the line
// noise, on a clock that moves only in the fake wait. A test's onWait can therefore look at the
// status rows, press a key at a chosen moment and then advance the time. ExitCodeOf gives the exit
// code when an action ends the program and -1 when it returns. What the caller's line received or
// still holds is checked too, since most of this is meant for the sysop's side alone.
TEST(SysopConfirmPrompt, CountsDownOnceASecondAndGivesUpAfterEleven) {
  SysopKit f(true);
  std::vector<std::string> rows;
  f.onWait = [&](double timeout) {
    if (rows.empty() || rows.back() != f.StatusRow(2)) rows.push_back(f.StatusRow(2));
    f.clock.Advance(timeout);
  };
  EXPECT_FALSE(doorkit::ConfirmPrompt(*f.kit, "User will be returned to BBS."));
  EXPECT_EQ(f.StatusRow(1), "User will be returned to BBS.");
  std::vector<std::string> want;
  for (int left = 10; left >= 0; --left)
    want.push_back("Please press Y to confirm [" + std::to_string(left) + "]");
  EXPECT_EQ(rows, want);
  EXPECT_GE(f.Elapsed(), 11.0);
  EXPECT_LT(f.Elapsed(), 12.0);
  // It slept from step to step: about one wait a second.
  EXPECT_LE(f.waits.size(), 13u);
}

// Each key is in the ring before the prompt starts, so it has to be looked for before the first
// wait. Besides N, Enter and Esc cancel, and so does an extended key, which comes as a 0 with a
// scan code.
TEST(SysopConfirmPrompt, KeysAnswerAtOnce) {
  struct Case {
    uint8_t ch, scan;
    bool confirmed;
  } const cases[] = {
      {'Y', 21, true}, {'y', 21, true}, {'N', 49, false}, {'n', 49, false},
      {13, 28, false}, {27, 1, false},  {0, 62, false},  // F4 again cancels too
  };
  for (const Case& c : cases) {
    // A new kit for each case, so that no key, wait or status row carries over to the next.
    SysopKit f(false);
    f.console->Press(c.ch, c.scan);
    EXPECT_EQ(doorkit::ConfirmPrompt(*f.kit, "User will be terminated."), c.confirmed) << int(c.ch);
    EXPECT_TRUE(f.waits.empty());
    EXPECT_TRUE(f.console->keys.Empty()) << "the answer is taken whole";
  }
}

// The figure is 10 less the whole seconds gone, so during the tenth second it is 1. The y must be
// taken before 0 is drawn.
TEST(SysopConfirmPrompt, AYesAfterSomeSecondsStillCounts) {
  SysopKit f(true);
  f.onWait = [&](double timeout) {
    f.clock.Advance(timeout);
    if (f.Elapsed() > 9.5) f.console->Press('y');
  };
  EXPECT_TRUE(doorkit::ConfirmPrompt(*f.kit, "User will be terminated."));
  EXPECT_EQ(f.StatusRow(2), "Please press Y to confirm [1]");
}

// The prompt reads the local keyboard only. A y from the caller must not confirm, and both bytes
// stay unread for the program to take later.
TEST(SysopConfirmPrompt, TheCallersKeysStayOnTheLine) {
  SysopKit f(true);
  f.line->Type("yY");
  f.onWait = [&](double timeout) {
    f.clock.Advance(timeout);
    if (f.Elapsed() > 2) f.console->Press('n');
  };
  EXPECT_FALSE(doorkit::ConfirmPrompt(*f.kit, "User will be terminated."));
  EXPECT_EQ(f.line->input.size(), 2u);
}

// The time limit is checked before the key. When the wait after [0] ends, the clock is at eleven
// seconds and the Y is in the ring, yet the answer is no. The key is still removed, or it would
// count as input to whatever reads next.
TEST(SysopConfirmPrompt, AYesThatComesAsTheEleventhSecondStrikesIsTooLate) {
  SysopKit f(true);
  bool pressed = false;
  f.onWait = [&](double timeout) {
    // The Y is there when the wait that follows the last figure ends.
    if (!pressed && f.StatusRow(2) == "Please press Y to confirm [0]") {
      f.console->Press('Y');
      // Set once, so that a second wait under the same figure would not put another Y in the ring.
      pressed = true;
    }
    f.clock.Advance(timeout);
  };
  EXPECT_FALSE(doorkit::ConfirmPrompt(*f.kit, "User will be terminated."));
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(f.console->keys.Empty()) << "the late key is read and dropped";
  EXPECT_GE(f.Elapsed(), 11.0);
}

// Starts five seconds before midnight. A countdown taken from the time of day would jump when the
// day turns; here all eleven figures still appear, and in under twelve seconds.
TEST(SysopConfirmPrompt, RunsAcrossMidnight) {
  SysopKit f(true, {1995, 5, 14, 23, 59, 55, 0, 0});
  std::vector<std::string> rows;
  f.onWait = [&](double timeout) {
    if (rows.empty() || rows.back() != f.StatusRow(2)) rows.push_back(f.StatusRow(2));
    f.clock.Advance(timeout);
  };
  EXPECT_FALSE(doorkit::ConfirmPrompt(*f.kit, "x"));
  EXPECT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows.back(), "Please press Y to confirm [0]");
  EXPECT_LT(f.Elapsed(), 12.0);
}

// The prompt runs for eleven seconds, past the time allowed, yet returns normally and sends the
// caller nothing. A refresh would also overwrite the two rows the prompt is using.
TEST(SysopConfirmPrompt, TheStatusBarIsNotRefreshedMeanwhile) {
  SysopKit f(true);
  f.kit->Info.TimeAllowed = 5;  // would end the call at the first refresh
  EXPECT_FALSE(doorkit::ConfirmPrompt(*f.kit, "User will be terminated."));
  EXPECT_EQ(f.line->All(), "");
}

// The rows are picked up inside the wait because the closing pause is the only time they are sure
// to be showing; the y is already there, so the prompt itself never waits.
TEST(SysopForcedExit, YesShowsTheClosingRowsPausesAndEndsWithDtrUp) {
  SysopKit f(true);
  f.console->Press('y');
  std::string row1, row2;
  f.onWait = [&](double timeout) {
    row1 = f.StatusRow(1);
    row2 = f.StatusRow(2);
    f.clock.Advance(timeout);
  };
  EXPECT_EQ(ExitCodeOf([&] { doorkit::ForcedExit(*f.kit); }), 0);
  EXPECT_EQ(row1, "Program terminated by SysOp!");
  EXPECT_EQ(row2, "Returning to BBS...");
  EXPECT_GE(f.Elapsed(), 1.5);
  EXPECT_LT(f.Elapsed(), 1.7);
  // No change of DTR was recorded: the line is handed back with the call still up, so the caller
  // returns to the BBS.
  EXPECT_TRUE(f.line->dtr.empty());
  EXPECT_TRUE(f.line->released);
  EXPECT_EQ(f.line->All(), "");
}

// The first call finds the N and the second an empty ring, so it runs through the whole countdown.
// Both return, and the line is not released.
TEST(SysopForcedExit, NoOrSilenceGoesOn) {
  SysopKit f(true);
  f.console->Press('N');
  EXPECT_EQ(ExitCodeOf([&] { doorkit::ForcedExit(*f.kit); }), -1);
  EXPECT_EQ(ExitCodeOf([&] { doorkit::ForcedExit(*f.kit); }), -1);  // timed out
  EXPECT_FALSE(f.line->released);
}

// Hanging up means dropping DTR and raising it again, in that order; the line is released as well.
// The first status row still shows the prompt's text, as no closing message replaces it.
TEST(SysopDisconnect, YesHangsUpARemoteCallAndEnds) {
  SysopKit f(true);
  f.console->Press('Y');
  EXPECT_EQ(ExitCodeOf([&] { doorkit::Disconnect(*f.kit); }), 0);
  EXPECT_EQ(f.line->dtr, (std::vector<bool>{false, true}));
  EXPECT_TRUE(f.line->released);
  EXPECT_EQ(f.line->All(), "") << "no message is written";
  EXPECT_EQ(f.StatusRow(1), "User will be terminated.");
}

// There is no line to drop, so the time needed for hanging up must not be spent either.
TEST(SysopDisconnect, YesInALocalCallOnlyEnds) {
  SysopKit f(false);
  f.console->Press('Y');
  EXPECT_EQ(ExitCodeOf([&] { doorkit::Disconnect(*f.kit); }), 0);
  EXPECT_LT(f.Elapsed(), 0.1);
}

// An extended key cancels as N does, and DTR must not have been touched by then.
TEST(SysopDisconnect, AnythingElseCancels) {
  SysopKit f(true);
  f.console->PressExtended(host::scan::F6);
  EXPECT_EQ(ExitCodeOf([&] { doorkit::Disconnect(*f.kit); }), -1);
  EXPECT_TRUE(f.line->dtr.empty());
}

TEST(SysopBeep, ThreeShortTonesLocallyAndNothingForTheCaller) {
  SysopKit f(true);
  f.line->Type("ab");
  doorkit::BeepSysop(*f.kit);
  // The speaker also records rests, as entries of 0 Hz, so a count of three means there are no
  // pauses between the tones.
  ASSERT_EQ(f.tones.size(), 3u);
  EXPECT_EQ(f.tones[0].hz, 500);
  EXPECT_EQ(f.tones[1].hz, 1000);
  EXPECT_EQ(f.tones[2].hz, 500);
  for (const auto& tone : f.tones) EXPECT_DOUBLE_EQ(tone.seconds, 0.020);
  EXPECT_EQ(f.StatusRow(1), "Beep!");
  EXPECT_EQ(f.StatusRow(2), "");
  EXPECT_EQ(f.line->All(), "");
  EXPECT_EQ(f.line->input.size(), 2u);
}

// Two seconds have passed, so a refresh is due and the beep carries it out itself: the normal
// status page replaces "Beep!". In the test above the clock has not moved, and the word stays.
TEST(SysopBeep, ADueRefreshPutsThePageBack) {
  SysopKit f(true);
  f.clock.Advance(2);
  doorkit::BeepSysop(*f.kit);
  EXPECT_EQ(f.StatusRow(1).rfind("John Smith", 0), 0u);
}

// A single run proves little about a random count, so 400 are made and the smallest and largest
// are judged. If the 64 counts from 0 to 63 are equally likely, the chance that none of the 400 is
// 3 or less is (60/64)^400, far below one in a billion.
TEST(SysopLineNoise, AtMost63BytesAndNeverABell) {
  SysopKit f(true);
  std::vector<size_t> counts;
  for (int run = 0; run < 400; ++run) {
    size_t before = f.line->All().size();
    std::string rows = f.StatusRow(1) + f.StatusRow(2);
    doorkit::LineNoise(*f.kit);
    // Only what this run added: the line keeps everything sent since the start.
    std::string noise = f.line->All().substr(before);
    EXPECT_EQ(noise.find('\a'), std::string::npos);
    counts.push_back(noise.size());
    EXPECT_EQ(f.StatusRow(1) + f.StatusRow(2), rows) << "the status rows are not changed";
    f.clock.Advance(0.37);
  }
  EXPECT_LE(*std::max_element(counts.begin(), counts.end()), 63u);
  // The count is drawn afresh each time, over the whole range.
  EXPECT_LE(*std::min_element(counts.begin(), counts.end()), 3u);
  EXPECT_GE(*std::max_element(counts.begin(), counts.end()), 58u);
}

// Looks at the separate writes, not the joined text, because one write of many bytes would give
// the same text. A run may send nothing at all, hence twenty of them.
TEST(SysopLineNoise, EachByteLeavesOnItsOwn) {
  SysopKit f(true);
  for (int run = 0; run < 20; ++run) {
    f.line->writes.clear();
    doorkit::LineNoise(*f.kit);
    for (const auto& write : f.line->writes) EXPECT_EQ(write.size(), 1u);
    f.clock.Advance(1.3);
  }
}

}  // namespace
