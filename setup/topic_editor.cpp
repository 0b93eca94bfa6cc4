/*
 * Two nested editors that change the caller's booth record in memory. TopicEditor maps the letters
 * A-E to fields and applies each edit at once, so Esc leaves without undoing anything.
 * AnswerEditor loads the answers into an array of slots, lets the sysop edit them there, and on
 * Esc appends them to the answer file and stores their new positions in the booth. Its result
 * travels up through TopicEditor, so the caller learns that AnswerPos changed.
 */
#include "setup/topic_editor.h"

#include <array>
#include <string>

#include "common/text.h"
#include "data/data_files.h"
#include "host/dos_file.h"
#include "setup/field_editor.h"
#include "setup/windows.h"

namespace setup {

namespace {

constexpr size_t kAnswerShown = 60;
// One less than the 71 columns of the list area; slots are padded to it, so the selection bar has
// one length whatever the text.
constexpr size_t kLineWidth = 70;
constexpr int kRows = 10;
// Stands in the list for a slot without an answer and is turned back into an empty text before
// writing.
const std::string kNoAnswer = "-";

void DrawItem(SetupState& state, int row, char letter, const char* label, const std::string& value,
              bool hasValue) {
  host::TextScreen& s = state.screen;
  const data::ConfigRecord& c = state.config;
  WriteKeyLabel(state, 4, row, c.HighlightColor, letter, label);
  if (!hasValue) return;
  SetColor(s, c.InputColor);
  SetBackground(s, c.InputBackColor);
  WriteClipped(s, value);
}

// "No " has a trailing blank to cover the last letter of "Yes" when the value is switched.
void DrawAllowNew(SetupState& state, const data::BoothRecord& booth) {
  DrawItem(state, 13, 'D', "AllowNew: ", booth.AllowNew == 1 ? "Yes" : "No ", true);
}

// Column 17 is where DrawItem puts the value: the key at 4, \") \" at 5-6 and a label of ten
// characters at 7-16. A label of another length would part the two.
template <size_t N>
void EditText(SetupState& state, int row, int max, common::CountedString<N>& field) {
  state.screen.GotoXY(17, row);
  field.Set(EditField(state.keys, state.screen, max, field.Text()));
}

}  // namespace

bool TopicEditor(SetupState& state, data::BoothRecord& booth) {
  host::TextScreen& s = state.screen;
  const data::ConfigRecord& c = state.config;
  // Stays true once set, even if a later visit to the answer editor fails.
  bool rewritten = false;
  state.slots.SaveScreen(kTopicEditorSlot);
  FullScreen(s);
  SetColor(s, c.BorderColor);
  WriteAt(s, 2, 9, "\xC9" + std::string(75, '\xCD') + "\xBB");
  for (int row = 10; row <= 14; ++row) WriteAt(s, 2, row, "\xBA" + std::string(75, ' ') + "\xBA");
  WriteAt(s, 2, 15, "\xC8" + std::string(65, '\xCD') + "[");
  SetColor(s, c.HighlightColor);
  WriteClipped(s, "F1=Help");
  SetColor(s, c.BorderColor);
  WriteClipped(s, "]\xCD\xBC");

  DrawItem(state, 10, 'A', "Topic   : ", common::PadRight(booth.Topic.Text(), 60), true);
  DrawItem(state, 11, 'B', "Question: ", common::PadRight(booth.Question.Text(), 60), true);
  DrawItem(state, 12, 'C', "Creator : ", common::PadRight(booth.Creator.Text(), 30), true);
  DrawAllowNew(state, booth);
  DrawItem(state, 14, 'E', "Edit Answers ", "", false);

  for (;;) {
    uint8_t key = UpperKey(GetKeyWithHelp(state, "EDITTOPIC"));
    // Set ahead of the switch because EditText chooses no colours itself; the normal colour comes
    // back after it.
    SetColor(s, c.InputColor);
    SetBackground(s, c.InputBackColor);
    switch (key) {
      case 'A': EditText(state, 10, 60, booth.Topic); break;
      case 'B': EditText(state, 11, 60, booth.Question); break;
      case 'C': EditText(state, 12, 30, booth.Creator); break;
      case 'D':
        booth.AllowNew = booth.AllowNew == 0 ? 1 : 0;
        DrawAllowNew(state, booth);
        break;
      case 'E':
        if (AnswerEditor(state, booth)) rewritten = true;
        break;
      // The waiting scan code has to be used up, or it would be taken for a letter on the next
      // pass: F7 has scan code 0x41, which is 'A'.
      case 0: state.keys.ReadKey(); break;  // an extended key does nothing here
      default: break;
    }
    HideCursor(s);
    SetColor(s, c.NormalColor);
    if (key == 27) break;
  }
  state.slots.RestoreScreen(kTopicEditorSlot);
  return rewritten;
}

// The selected slot is top + cursor - 1, both counted from 1, where top is the slot in the first
// row and cursor the row of the bar. With top 3 and cursor 10 that is slot 12, at index 11 of the
// array.
bool AnswerEditor(SetupState& state, data::BoothRecord& booth) {
  host::TextScreen& s = state.screen;
  data::ConfigRecord& c = state.config;
  state.slots.SaveScreen(kAnswerEditorSlot);
  FullScreen(s);
  SetBackground(s, 0);
  SetColor(s, c.BorderColor);
  WriteAt(s, 3, 8, "\xC9" + std::string(72, '\xCD') + "\xBB");
  for (int row = 9; row <= 18; ++row) WriteAt(s, 3, row, "\xBA" + std::string(72, ' ') + "\xBA");
  DrawCaptionLine(state, "Enter to Edit", 19);

  auto listArea = [&](int bottom) { s.SetWindow(5, 9, 75, bottom); };
  listArea(18);
  SetColor(s, 7);
  s.ClearWindow();
  std::array<std::string, data::kAnswerSlots> slots;
  int top = 1, cursor = 1;
  SetColor(s, c.NormalColor);

  host::DosFile answers;
  if (!OpenOrShowMissing(state, answers, data::kAnswerFileName, 1, "No answers available",
                         kAnswerEditorSlot))
    return false;
  // Before the sysop types what could not be kept.
  if (!WritableOrShow(state, answers, kAnswersNotWritable, kAnswerEditorSlot)) return false;
  slots.fill(kNoAnswer);
  const auto count = static_cast<size_t>(data::AnswerCount(booth));
  for (size_t j = 0; j < count; ++j) {
    std::string text = data::ReadAnswer(answers, booth.AnswerPos[j]);
    slots[j] = text.substr(0, kAnswerShown);
  }
  // The file is not kept open while the sysop types; it is opened again, with both checks
  // repeated, when the editor is left.
  answers.Close();

  auto drawSlot = [&](int slot, int row) {
    WriteAt(s, 1, row, common::PadRight(slots[static_cast<size_t>(slot - 1)], kLineWidth));
  };
  for (int row = 1; row <= kRows; ++row) drawSlot(row, row);

  for (;;) {
    SetColor(s, c.BarLowerColor);
    SetBackground(s, c.BarBackColor);
    // The bar is just the slot drawn in bar colours. It is drawn again in the normal colour after
    // the key, before top or cursor can change.
    drawSlot(top + cursor - 1, cursor);
    uint8_t key = GetKeyWithHelp(state, "ANSWERS");
    SetColor(s, c.NormalColor);
    drawSlot(top + cursor - 1, cursor);
    if (key == 13) {
      SetColor(s, c.BarUpperColor);
      SetBackground(s, c.BarBackColor);
      // On the last row the editor's line end would scroll the list: let the
      // area reach over the frame line for the time of the edit.
      bool extended = cursor == kRows;
      if (extended) listArea(19);
      s.GotoXY(1, cursor);
      std::string& slot = slots[static_cast<size_t>(top + cursor - 2)];
      slot = EditField(state.keys, s, static_cast<int>(kAnswerShown), slot);
      HideCursor(s);
      if (extended) listArea(18);
      SetColor(s, c.NormalColor);
    } else if (key == 0) {
      uint8_t scan = state.keys.ReadKey();
      if (scan == host::scan::Down) ++cursor;
      if (scan == host::scan::Up) --cursor;
    }
    // Past the last row the bar stays where it is and the list moves instead, until the last slot
    // is in the last row. The new row is then drawn, since DeleteLine leaves it blank.
    if (cursor > kRows) {
      cursor = kRows;
      if (top + kRows <= data::kAnswerSlots) {
        ++top;
        s.GotoXY(1, 1);
        s.DeleteLine();
        SetColor(s, c.NormalColor);
        drawSlot(top + kRows - 1, kRows);
      }
    }
    // The mirror case: the list moves down until slot 1 is in the first row.
    if (cursor < 1) {
      cursor = 1;
      if (top > 1) {
        --top;
        s.GotoXY(1, 1);
        s.InsertLine();
        SetColor(s, c.NormalColor);
        drawSlot(top, 1);
      }
    }
    if (key == 27) break;
  }

  // Every visit writes the whole list afresh at the end of the answer file;
  // the copies it replaces wait there for packing.
  if (!OpenOrShowMissing(state, answers, data::kAnswerFileName, 1, "No answers available",
                         kAnswerEditorSlot) ||
      !WritableOrShow(state, answers, kAnswersNotWritable, kAnswerEditorSlot))
    return false;
  for (std::string& slot : slots)
    if (slot == kNoAnswer) slot.clear();
  // Comes after both file checks, so a return of false leaves the booth as it was. Positions not
  // filled below remain -1. VoteCount is not touched, so a count stays with its slot number
  // whatever text the slot now has.
  booth.AnswerPos.fill(-1);
  c.PackPending = 1;
  // The list ends at the first empty slot: with texts in slots 1, 2 and 4, only 1 and 2 are
  // written.
  for (size_t j = 0; j < slots.size() && !slots[j].empty(); ++j)
    booth.AnswerPos[j] = data::AppendAnswer(answers, slots[j]);
  answers.Close();
  state.slots.RestoreScreen(kAnswerEditorSlot);
  return true;
}

}  // namespace setup
