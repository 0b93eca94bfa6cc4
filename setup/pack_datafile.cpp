#include "setup/pack_datafile.h"

#include <array>
#include <string>
#include <vector>

#include "data/data_files.h"
#include "host/dos_error.h"
#include "host/dos_file.h"
#include "host/exit.h"
#include "setup/windows.h"

namespace setup {

namespace {

constexpr std::string_view kTempAnswerFileName = "PLARK.A$W";
using Positions = std::array<int32_t, data::kAnswerSlots>;

void DrawQuestion(SetupState& state) {
  host::TextScreen& s = state.screen;
  const data::ConfigRecord& c = state.config;
  FullScreen(s);
  DrawTitleTab(state, 18, 9, " Pollark Setup - ");
  SetColor(s, static_cast<uint8_t>(c.BarLowerColor | 0x80));
  SetBackground(s, c.BarBackColor);
  WriteClipped(s, "Packing ");
  SetColor(s, c.BorderColor);
  // 14 rules, so that the corner meets the window's right side at column 61.
  WriteClipped(s, std::string("\xC6").append(14, '\xCD').append("\xBB"));
  const char* texts[4] = {"Changes have been made to  Pollark's", "booth datafile.  To reduce the size of",
                          "the file and increase  efficiency,  it", "is recommended that you pack the file."};
  for (int row = 10; row <= 14; ++row) {
    SetColor(s, c.BorderColor);
    WriteAt(s, 18, row, "\xBA  ");
    if (row < 14) {
      SetColor(s, c.NormalColor);
      std::string text = texts[row - 10];
      text.resize(38, ' ');
      WriteClipped(s, text);
    } else {
      WritePipeText(state, "|NPack datafile now? |B(|PY|B/|PN|B)              ");
    }
    SetColor(s, c.BorderColor);
    WriteClipped(s, "  \xBA");
  }
  WriteAt(s, 18, 15, "\xC8" + std::string(32, '\xCD') + "[");
  SetColor(s, c.HighlightColor);
  WriteClipped(s, "F1=Help");
  SetColor(s, c.BorderColor);
  WriteClipped(s, "]\xCD\xBC");
}

}  // namespace

PackResult PackAnswerFile() {
  host::DosFile booths, answers, packed;
  if (booths.TryOpen(data::kBoothFileName, host::DosFile::Mode::Reset, data::BoothRecord::kSize) != 0)
    return PackResult::NoBoothFile;
  RequireWritable(booths);
  if (answers.TryOpen(data::kAnswerFileName, host::DosFile::Mode::Reset, 1) != 0) {
    booths.Close();
    return PackResult::NoAnswerFile;
  }
  RequireWritable(answers);   // its lock is a write lock
  {
    // Booth file first, then the answer file, as every node takes them.
    auto boothLock = data::LockBoothFile(booths);
    auto answerLock = data::LockAnswerFile(answers);

    // The new file is written whole before any booth is touched, so a full
    // disk or any other failure while copying leaves both files as they were.
    packed.Open(kTempAnswerFileName, host::DosFile::Mode::Rewrite, 1);
    const uint32_t count = data::BoothCount(booths);
    std::vector<Positions> moved(count);
    uint64_t size = 0;
    for (uint32_t record = 0; record < count; ++record) {
      data::BoothRecord booth = data::ReadBoothLocked(booths, record);
      moved[record] = booth.AnswerPos;
      const auto answerCount = static_cast<size_t>(data::AnswerCount(booth));
      for (size_t j = 0; j < answerCount; ++j) {
        std::string bytes = data::EncodeAnswer(data::ReadAnswer(answers, booth.AnswerPos[j]));
        if (size + bytes.size() > static_cast<uint64_t>(INT32_MAX)) host::RunTimeError(host::kDosDiskWriteError, kTempAnswerFileName);
        moved[record][j] = static_cast<int32_t>(size);
        packed.WriteAt(size, bytes.data(), bytes.size());
        size += bytes.size();
      }
    }
    packed.Sync();

    for (uint32_t record = 0; record < count; ++record) {
      data::BoothRecord booth = data::ReadBoothLocked(booths, record);
      if (booth.AnswerPos == moved[record]) continue;
      booth.AnswerPos = moved[record];
      data::WriteBoothLocked(booths, record, booth);
    }
    booths.Sync();

    // One rename puts the new file in the old one's place: there is no moment
    // without a PLARK.ASW. Nodes reopen the name once the booth lock is free.
    packed.Close();
    int err = host::RenameFile(kTempAnswerFileName, data::kAnswerFileName);
    if (err != 0) host::RunTimeError(err, kTempAnswerFileName);
    answerLock.Release();
  }
  answers.Close();
  booths.Close();
  return PackResult::Packed;
}

void PackDatafile(SetupState& state) {
  DrawQuestion(state);
  for (;;) {
    uint8_t key = UpperKey(GetKeyWithHelp(state, "PACK"));
    if (key == 0) state.keys.ReadKey();   // an extended key is no answer
    if (key == 13) key = 'Y';
    if (key == 'N') return;
    if (key == 'Y') break;
  }
  state.config.PackPending = 0;
  switch (PackAnswerFile()) {
    case PackResult::Packed: return;
    case PackResult::NoBoothFile: ShowErrorBox(state, "Error", "No datafile available"); break;
    case PackResult::NoAnswerFile: ShowErrorBox(state, "Error", "No answer file available"); break;
  }
  GetKeyWithHelp(state, "MISSING");
}

}  // namespace setup
