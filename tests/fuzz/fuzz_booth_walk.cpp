// Walking booths and answers over any PLARK.DAT, PLARK.ASW and PLARK.USR:
// the data files' reads, the setup's list lines, the door's results and its
// booth list driven by the caller's keys, then packing and the cleanup.
//
// What must hold: every answer list stops within 64 entries and every text
// within 255 characters; the door only appends to the answer file and never
// changes a booth's texts or the answers it points at; packing keeps every
// booth's answers as they read and points each AnswerPos at a whole counted
// string; the cleanup leaves the booth file's length alone. A run-time I/O
// error is an answer, not a crash.
//
// Input: PLARK.DAT, part separator, PLARK.ASW, separator, PLARK.USR,
// separator, the caller's keys (first byte: 'V' vote list, else results;
// its low bits also pick the cleanup's InactivityDays).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/data_cleanup.h"
#include "data/data_files.h"
#include "data/data_records.h"
#include "data/data_users.h"
#include "door/booth_list.h"
#include "door/door_app.h"
#include "door/results.h"
#include "door/user_limit.h"
#include "fuzz_support.h"
#include "host/dos_file.h"
#include "setup/booth_list.h"
#include "setup/pack_datafile.h"
#include "tests/unit/kit_fakes.h"

namespace {

struct Walked {
  data::BoothRecord booth;
  std::vector<std::string> answers;
};

class NoOutput : public door::LineOutput {
 public:
  void ClearScreen() override {}
  void ShowLine(std::string_view) override {}
};

std::vector<Walked> Walk(const door::ColorSet& colors) {
  data::DataFiles files;
  data::OpenDataFiles(files);
  std::vector<Walked> out;
  const uint32_t count = data::BoothCount(files.Booths);
  FUZZ_CHECK(count == files.Booths.ByteSize() / data::BoothRecord::kSize);
  for (uint32_t record = 0; record < count; ++record) {
    data::BoothWithAnswers read = data::ReadBoothAndAnswers(files, record);
    const int n = data::AnswerCount(read.Booth);
    FUZZ_CHECK(n >= 0 && n <= data::kAnswerSlots);
    FUZZ_CHECK(read.Answers.size() == static_cast<size_t>(n));
    uint32_t total = 0;
    for (int j = 0; j < n; ++j) {
      FUZZ_CHECK(read.Answers[j].size() <= 255);
      FUZZ_CHECK(read.Answers[j] == data::ReadAnswer(files.Answers, read.Booth.AnswerPos[j]));
      total += read.Booth.VoteCount[j];
    }
    for (int j = 0; j < n && total > 0; ++j) {
      door::ResultLine(read.Booth.VoteCount[j], total, colors);
      door::PercentText(read.Booth.VoteCount[j], total);
    }
    for (auto mode : {setup::ColumnMode::CreatorsTopics, setup::ColumnMode::Topics,
                      setup::ColumnMode::Questions})
      FUZZ_CHECK(setup::FormatBoothLine(read.Booth, mode).size() <= 70);
    out.push_back({read.Booth, std::move(read.Answers)});
  }
  return out;
}

// One caller's visit: results of the first booths, then the booth list,
// the keys typed until the caller hangs up.
void Visit(std::string_view keys) {
  kittest::KitOnFakes fakes(true);
  kittest::FakeLine* line = fakes.line;
  line->Type(std::string(keys.substr(keys.empty() ? 0 : 1, 2000)));
  fakes.onWait = [&fakes, line](double timeout) {
    if (line->input.empty()) line->carrier = false;
    fakes.clock.Advance(timeout);
  };
  data::ConfigRecord config;
  config.ProfanityFilter = 1;
  door::Door visit(*fakes.kit, config);
  try {
    data::OpenDataFiles(visit.files);
    NoOutput none;
    door::AdmitCaller(visit.files.Users, visit.caller, fakes.kit->Info.UserName, fakes.clock, none);
    const uint32_t count = data::BoothCount(visit.files.Booths);
    for (uint32_t record = 0; record < count && record < 3; ++record)
      door::ShowResults(visit, record);
    bool vote = !keys.empty() && keys[0] == 'V';
    door::BoothList(visit, vote ? door::ListMode::Vote : door::ListMode::Results);
  } catch (const host::ProgramEnded&) {
  }
}

void SameTexts(const std::vector<Walked>& before, const std::vector<Walked>& after) {
  FUZZ_CHECK(after.size() == before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    FUZZ_CHECK(after[i].booth.Topic == before[i].booth.Topic);
    FUZZ_CHECK(after[i].booth.Question == before[i].booth.Question);
    FUZZ_CHECK(after[i].booth.Creator == before[i].booth.Creator);
    FUZZ_CHECK(after[i].answers.size() >= before[i].answers.size());
    for (size_t j = 0; j < before[i].answers.size(); ++j)
      FUZZ_CHECK(after[i].answers[j] == before[i].answers[j]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterScratchDir();
  auto parts = fuzz::SplitParts(data, size, 4);
  fuzz::WriteFile("PLARK.DAT", parts[0]);
  fuzz::WriteFile("PLARK.ASW", parts[1]);
  fuzz::WriteFile("PLARK.USR", parts[2]);
  std::string_view keys = parts[3];
  const door::ColorSet colors = door::BuildColors(data::ConfigRecord{});

  try {
    std::vector<Walked> walked = Walk(colors);

    Visit(keys);
    std::string answers = fuzz::ReadFile("PLARK.ASW");
    FUZZ_CHECK(answers.size() >= parts[1].size());
    FUZZ_CHECK(answers.compare(0, parts[1].size(), parts[1]) == 0);
    std::vector<Walked> voted = Walk(colors);
    SameTexts(walked, voted);

    FUZZ_CHECK(setup::PackAnswerFile() == setup::PackResult::Packed);
    std::vector<Walked> packed = Walk(colors);
    FUZZ_CHECK(packed.size() == voted.size());
    answers = fuzz::ReadFile("PLARK.ASW");
    for (size_t i = 0; i < packed.size(); ++i) {
      FUZZ_CHECK(packed[i].answers == voted[i].answers);
      for (size_t j = 0; j < packed[i].answers.size(); ++j) {
        int32_t pos = packed[i].booth.AnswerPos[j];
        FUZZ_CHECK(pos >= 0 && static_cast<size_t>(pos) < answers.size());
        FUZZ_CHECK(static_cast<size_t>(pos) + 1 + static_cast<uint8_t>(answers[pos]) <=
                   answers.size());
      }
    }

    const std::string boothsBefore = fuzz::ReadFile("PLARK.DAT");
    data::DataFiles files;
    data::OpenDataFiles(files);
    int days = keys.empty() ? 60 : static_cast<uint8_t>(keys[0]) % 65;
    data::CleanupUsersOn(files.Users, files.Booths, days, 5500);
    FUZZ_CHECK(files.Booths.ByteSize() == boothsBefore.size());
  } catch (const host::ProgramEnded&) {
  }
  return 0;
}
