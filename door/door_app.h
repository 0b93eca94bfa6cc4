#pragma once
// The door program PLARK: its state for one caller's visit, the start-up
// before and after the kit, the main menu and the normal end.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/config_record.h"
#include "data/data_files.h"
#include "data/data_records.h"
#include "data/data_users.h"
#include "door/text_output.h"

namespace doorkit {
class Kit;
}

namespace door {

inline constexpr std::string_view kVersion = "1.00a";
// "Pollark v1.00a": the status bar, every screen, the goodbye.
std::string ProgramTitle();

// Everything the door keeps for the visit, made once the kit is running.
struct Door {
  Door(doorkit::Kit& kit, const data::ConfigRecord& config);
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  doorkit::Kit& kit;
  const data::ConfigRecord config;
  const ColorSet colors;
  TextOutput out;
  data::DataFiles files;
  data::Caller caller;
  // The booth being listed, shown, voted on or created.
  data::BoothRecord booth;
  // The booth's answer texts, read with it.
  std::vector<std::string> answers;
};

// A Y/N question: keys upper-cased until Y or N, Enter counting as Y.
bool AskYesNo(Door& door);
// "(Y/n)" in the frame's colours, shown after a Y/N question.
std::string YesNo(const ColorSet& colors);
// Rows 5 and 6, the headers of the work screen, blanked.
void BlankHeaders(Door& door);
// A message pause: the sysop's screen is brought up to date first.
void Pause(Door& door, uint16_t milliseconds);
// The prompt frame line of row 21, from column 1.
std::string PromptFrameLine(const ColorSet& colors);
// NN of the lists: a booth or answer number with at least two digits.
std::string TwoDigitNumber(int32_t n);
// Reads booth `record` and its answers into the buffer.
void ReadBoothIntoBuffer(Door& door, uint32_t record);

// Item 3 (Enter New Topic) is open to the caller.
bool MayAddTopics(const Door& door);

// Start-up from the kit to the title screen: InitDorvik, the ANSI question,
// the colours, the data files and the caller, the title. `door.kit` is fresh.
void StartVisit(Door& door, const std::vector<std::string>& args);

// The main menu loop; returns when the caller leaves (Return to BBS, Esc).
void MainMenu(Door& door);

// The whole program: configuration, kit, visit, normal end. Never returns.
[[noreturn]] void RunDoor(int argc, char** argv);

}  // namespace door
