// pldemo: prepares a demo node directory for the door. It writes a
// PLARK.CFG with the setup's defaults, a DORINFO1.DEF for a local call and a
// few booths with votes from a handful of callers, all through the project's
// own record code, so the demo shows what a real node holds.
//
//   pldemo build/demo && cd build/demo && ../bin/plark -P./

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "data/config_record.h"
#include "data/data_files.h"
#include "data/data_records.h"
#include "data/data_users.h"
#include "host/clock.h"

namespace {

// The caller the demo's drop file names (the door capitalises it).
constexpr const char* kDropFile =
    "Pollark Demo BBS\r\n"
    "SAM\r\nSYSOP\r\n"
    "COM0\r\n"
    "38400 BAUD,N,8,1\r\n"
    "0\r\n"
    "DEMO\r\nCALLER\r\n"
    "SPRINGFIELD, USA\r\n"
    "1\r\n"
    "100\r\n"
    "60\r\n";

struct DemoBooth {
  const char* topic;
  const char* question;
  const char* creator;
  std::vector<std::string> answers;
  std::vector<uint16_t> votes;  // per answer
  bool allowNew;
};

// Callers who cast the demo's votes; the demo caller is not among them.
const std::vector<std::string> kVoters = {"Anna Smith", "Bob Jones",  "Carla Diaz",
                                          "Dan Miller", "Eve Turner", "Frank Moore"};

const std::vector<DemoBooth> kBooths = {
    {"~BFavourite ~Ccomputer",
     "Which machine did you grow up with?",
     "Anna Smith",
     {"Commodore 64", "IBM PC/XT", "Amiga 500", "Apple ][", "ZX Spectrum"},
     {2, 1, 2, 0, 1},
     true},
    {"Modem speeds",
     "What speed does your modem connect at?",
     "Bob Jones",
     {"2400 bps", "9600 bps", "14400 bps", "28800 bps or more"},
     {1, 2, 2, 1},
     false},
    {"Best door game",
     "Which door game do you play most?",
     "Carla Diaz",
     {"Trade Wars", "Legend of the Red Dragon", "Usurper", "Barren Realms Elite"},
     {3, 2, 0, 1},
     true},
    {"Pizza or tacos?", "Friday night food?", "Dan Miller", {"Pizza", "Tacos"}, {3, 3}, true},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pldemo <demo node directory>\n");
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(argv[1], error);
  std::filesystem::current_path(argv[1], error);
  if (error) {
    std::fprintf(stderr, "pldemo: %s: %s\n", argv[1], error.message().c_str());
    return 1;
  }
  // A fresh node every time.
  for (std::string_view name : {data::kConfigFileName, data::kBoothFileName, data::kAnswerFileName,
                                data::kUserFileName, std::string_view("DORINFO1.DEF")})
    std::filesystem::remove(name, error);

  data::ConfigRecord config;  // the setup's defaults
  if (data::SaveSetupConfig(config, [](data::ConfigRecord&) {}) != data::ConfigSaveResult::Saved) {
    std::fprintf(stderr, "pldemo: cannot write PLARK.CFG\n");
    return 1;
  }
  std::ofstream("DORINFO1.DEF", std::ios::binary) << kDropFile;

  data::DataFiles files;
  data::OpenDataFiles(files);
  host::Clock& clock = host::ProcessClock();
  std::vector<int32_t> voterIndex;
  for (const std::string& name : kVoters) {
    data::Caller caller;
    data::FindOrAddUser(files.Users, caller, name, clock);
    voterIndex.push_back(caller.UserIndex);
  }

  for (const DemoBooth& demo : kBooths) {
    data::BoothRecord booth;
    booth.Topic.Set(demo.topic);
    booth.Question.Set(demo.question);
    booth.Creator.Set(demo.creator);
    booth.AllowNew = demo.allowNew ? 1 : 0;
    // Each vote comes from the next voter, so nobody votes twice on a booth.
    size_t voter = 0;
    for (size_t j = 0; j < demo.votes.size(); ++j) {
      booth.VoteCount[j] = demo.votes[j];
      for (uint16_t v = 0; v < demo.votes[j] && voter < voterIndex.size(); ++v)
        booth.Voted[static_cast<size_t>(voterIndex[voter++])] = 1;
    }
    data::AddBooth(files, booth, demo.answers);
  }
  std::printf("pldemo: demo node ready in %s\n", argv[1]);
  return 0;
}
