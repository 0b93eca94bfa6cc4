/*
 * Opens the data files a repair or a packing needs and hands them to the data layer, which does
 * the actual work. The three FinishInterrupted functions run at start and pass over missing or
 * read-only files without a word, while PackAnswerFile reports the same cases as a PackResult.
 * PackDatafile puts the question on the screen, keeps PackPending in step with the outcome and
 * turns a failure into an error box.
 */
#include "setup/pack_datafile.h"

#include <array>
#include <string>
#include <vector>

#include "data/data_cleanup.h"
#include "data/data_delete.h"
#include "data/data_files.h"
#include "data/data_pack.h"
#include "host/dos_file.h"
#include "host/exit.h"
#include "setup/windows.h"

namespace setup {

namespace {

// Every row of the box spans columns 18-61. The text rows are 3 + 38 + 3 characters, and the
// bottom row is 1 + 32 + 1 + 7 + 3, so a change to one text must keep its row at 44.
void DrawQuestion(SetupState& state) {
  host::TextScreen& s = state.screen;
  const data::ConfigRecord& c = state.config;
  FullScreen(s);
  DrawTitleTab(state, 18, 9, " Pollark Setup - ");
  // The high bit is the blink bit of a PC text attribute. SetColor lets it through but clears the
  // background, so the bar's background has to be set after it.
  SetColor(s, static_cast<uint8_t>(c.BarLowerColor | 0x80));
  SetBackground(s, c.BarBackColor);
  WriteClipped(s, "Packing ");
  SetColor(s, c.BorderColor);
  // 14 rules, so that the corner meets the window's right side at column 61.
  WriteClipped(s, std::string("\xC6").append(14, '\xCD').append("\xBB"));
  const char* texts[4] = {
      "Changes have been made to  Pollark's", "booth datafile.  To reduce the size of",
      "the file and increase  efficiency,  it", "is recommended that you pack the file."};
  for (int row = 10; row <= 14; ++row) {
    SetColor(s, c.BorderColor);
    WriteAt(s, 18, row, "\xBA  ");
    if (row < 14) {
      SetColor(s, c.NormalColor);
      std::string text = texts[row - 10];
      // Padding to 38 brings the right side to the same column in every row.
      text.resize(38, ' ');
      WriteClipped(s, text);
    } else {
      // The colour codes take no cells: 24 visible characters and 14 blanks make the same 38.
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

// The booth file is opened first and both stay open until the packing is done. The answer file has
// a record size of 1, so it is addressed by the byte.
PackResult PackAnswerFile() {
  host::DosFile booths, answers;
  if (booths.TryOpen(data::kBoothFileName, host::DosFile::Mode::Reset, data::BoothRecord::kSize) !=
      0)
    return PackResult::NoBoothFile;
  if (answers.TryOpen(data::kAnswerFileName, host::DosFile::Mode::Reset, 1) != 0) {
    booths.Close();
    return PackResult::NoAnswerFile;
  }
  // Both are rewritten, and the answer file's lock is a write lock.
  if (!booths.IsWritable() || !answers.IsWritable()) return PackResult::NotWritable;
  data::PackAnswers(booths, answers);
  answers.Close();
  booths.Close();
  return PackResult::Packed;
}

// Needs both files, because the repair works on the pair; if either cannot be opened, nothing is
// done.
void FinishInterruptedPacking() {
  host::DosFile booths, answers;
  if (booths.TryOpen(data::kBoothFileName, host::DosFile::Mode::Reset, data::BoothRecord::kSize) !=
          0 ||
      answers.TryOpen(data::kAnswerFileName, host::DosFile::Mode::Reset, 1) != 0)
    return;
  // Files the setup may only read wait for a program that may write them.
  if (booths.IsWritable() && answers.IsWritable()) data::FinishInterruptedPack(booths, answers);
  answers.Close();
  booths.Close();
}

void FinishInterruptedDeletion() {
  host::DosFile booths;
  if (booths.TryOpen(data::kBoothFileName, host::DosFile::Mode::Reset, data::BoothRecord::kSize) !=
      0)
    return;
  if (booths.IsWritable()) data::FinishInterruptedDeletion(booths);
  booths.Close();
}

// The same pattern for the user file and the booth file: both must open and both must be writable
// before anything is repaired.
void FinishInterruptedCleanup() {
  host::DosFile users, booths;
  if (users.TryOpen(data::kUserFileName, host::DosFile::Mode::Reset, data::UserRecord::kSize) !=
          0 ||
      booths.TryOpen(data::kBoothFileName, host::DosFile::Mode::Reset, data::BoothRecord::kSize) !=
          0)
    return;
  if (users.IsWritable() && booths.IsWritable()) data::FinishInterruptedCleanup(users, booths);
  booths.Close();
  users.Close();
}

void PackDatafile(SetupState& state) {
  DrawQuestion(state);
  for (;;) {
    uint8_t key = UpperKey(GetKeyWithHelp(state, "PACK"));
    // The scan code must be taken here, or the next pass would read it as a character: Shift+F6
    // has scan code 0x59, which is 'Y'.
    if (key == 0) state.keys.ReadKey();  // an extended key is no answer
    if (key == 13) key = 'Y';
    if (key == 'N') return;
    if (key == 'Y') break;
  }
  // Cleared before the packing starts. Only the NotWritable case sets it again; after a missing
  // file it stays 0.
  state.config.PackPending = 0;
  switch (PackAnswerFile()) {
    case PackResult::Packed: return;
    case PackResult::NoBoothFile: ShowErrorBox(state, "Error", "No datafile available"); break;
    case PackResult::NoAnswerFile: ShowErrorBox(state, "Error", "No answer file available"); break;
    case PackResult::NotWritable:
      state.config.PackPending = 1;  // still to do once the files may be written
      ShowErrorBox(state, "Error", kDataNotWritable);
      break;
  }
  // Reached by the failures alone; keeps the box up until a key comes.
  GetKeyWithHelp(state, "MISSING");
}

}  // namespace setup
