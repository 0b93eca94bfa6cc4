/*
 * Shows the booth file as a scrolling list of ten rows and lets the user edit or delete the booth
 * under the bar or see its results. The file stays open while the list runs and one page of
 * records is held in memory; top_, cursor_ and valid_ tie a screen row to a page slot and a file
 * record. One loop draws the bar, waits for a key, takes the bar off and then acts. Before an edit
 * or the results the slot is read again, and an edit is written back through a call that can turn
 * it down.
 */
#include "setup/booth_list.h"

#include <array>
#include <memory>

#include "common/text.h"
#include "data/data_cleanup.h"
#include "data/data_files.h"
#include "data/data_votes.h"  // WriteEditedBooth
#include "host/dos_file.h"
#include "setup/field_editor.h"
#include "setup/results_viewer.h"
#include "setup/topic_editor.h"
#include "setup/windows.h"

namespace setup {

namespace {

constexpr int kPageRows = 10;
constexpr size_t kLineWidth = 70;

struct ModeText {
  const char* title;
  const char* keys;
};
// Indexed by ColumnMode minus 1. The titles are all 16 characters wide, so a new one fully covers
// the old one.
const ModeText kModes[3] = {
    {"Creators/Topics ", "\x1A Question  \x19/\x18 Move  \x11\xC4\xD9 Edit  D Del  R Results"},
    {"Available Topics",
     "\x1B Creator  \x1A Question  \x19/\x18 Move  \x11\xC4\xD9 Edit  D Del  R Results"},
    {"   Questions    ", "\x1B Creator  \x19/\x18 Move  \x11\xC4\xD9 Edit  D Del  R Results"},
};

// Rows, cursor_ and top_ count from 1, page_ slots and file records from 0. While the list holds
// booths, cursor_ stays within 1 to valid_; for an empty list it is 1 and valid_ is 0, which is
// why the loop tests valid_ before it touches a slot.
class BoothList {
 public:
  explicit BoothList(SetupState& state) : state_(state), s_(state.screen), c_(state.config) {}

  void Run() {
    state_.slots.SaveScreen(kBoothListSlot);
    DrawFrame();
    ListArea();
    if (!OpenOrShowMissing(state_, booths_, data::kBoothFileName, data::BoothRecord::kSize,
                           "No datafile available", kBoothListSlot))
      return;
    if (!WritableOrShow(state_, booths_, kDataNotWritable, kBoothListSlot)) return;
    LoadFirstPage();
    for (;;) {
      // An empty list has no bar: there is no booth to act on.
      if (valid_ > 0) DrawLine(cursor_, true);
      uint8_t key = UpperKey(GetKeyWithHelp(state_, "BOOTHS"));
      // The bar comes off before the key acts: scrolling shifts rows already drawn and would carry
      // a highlighted one along.
      if (valid_ > 0) DrawLine(cursor_, false);
      if (key == 0) {
        Move(state_.keys.ReadKey());
      } else if (key == 27) {
        break;
      } else if (valid_ > 0 && key == 'D') {
        DeleteBooth(top_ + static_cast<uint32_t>(cursor_) - 2);
        c_.PackPending = 1;
        // Starts again at the top, since the rows and the count from before the deletion may no
        // longer match the file.
        LoadFirstPage();
      } else if (valid_ > 0 && key == 'R') {
        Refresh();
        ResultsViewer(state_, Slot());
      } else if (valid_ > 0 && key == 13) {
        Edit();
      }
    }
    booths_.Close();
    state_.slots.RestoreScreen(kBoothListSlot);
  }

 private:
  // With the user file when there is one to lock: see DeleteBoothBesideCleanup.
  void DeleteBooth(uint32_t record) {
    // A user file that cannot be opened or written does not stop the deletion; the plain
    // DeleteBooth runs instead.
    host::DosFile users;
    if (users.TryOpen(data::kUserFileName, host::DosFile::Mode::Reset, data::UserRecord::kSize) ==
            0 &&
        users.IsWritable())
      data::DeleteBoothBesideCleanup(users, booths_, record);
    else
      data::DeleteBooth(booths_, record);
  }

  data::BoothRecord& Slot() { return page_[static_cast<size_t>(cursor_ - 1)]; }
  // The zero-based record behind a row: with top_ 1, row 1 is record 0; with top_ 4, row 10 is
  // record 12.
  uint32_t Record(int row) const { return top_ + static_cast<uint32_t>(row) - 2; }
  uint32_t Count() const { return data::BoothCount(booths_); }

  // 71 columns for lines of 70 characters, so a full line on row 10 ends before the window's last
  // cell.
  void ListArea() { s_.SetWindow(5, 7, 75, 16); }

  void DrawFrame() {
    FullScreen(s_);
    DrawTitleTab(state_, 3, 6, " Available Topics ");
    WriteClipped(s_, "\xC6" + std::string(41, '\xCD') + "[");
    SetColor(s_, c_.HighlightColor);
    WriteClipped(s_, "F1=Help");
    SetColor(s_, c_.BorderColor);
    WriteClipped(s_, "]\xCD\xBB");
    for (int row = 7; row <= 16; ++row) WriteAt(s_, 3, row, "\xBA" + std::string(72, ' ') + "\xBA");
    DrawCaptionLine(state_, kModes[1].keys, 17);
  }

  void DrawLine(int row, bool bar) {
    if (bar) {
      SetColor(s_, c_.BarLowerColor);
      SetBackground(s_, c_.BarBackColor);
    } else {
      SetColor(s_, c_.NormalColor);
    }
    WriteAt(
        s_, 1, row,
        common::PadRight(FormatBoothLine(page_[static_cast<size_t>(row - 1)], mode_), kLineWidth));
  }

  // `rows` must not exceed kPageRows, the size of page_. Slots past it are left as blank records.
  void ReadPage(int rows) {
    page_.fill(data::BoothRecord{});
    for (int i = 0; i < rows; ++i)
      page_[static_cast<size_t>(i)] = data::ReadBooth(booths_, Record(i + 1));
    valid_ = rows;
  }

  void DrawPage() {
    SetColor(s_, c_.NormalColor);
    s_.ClearWindow();
    for (int row = 1; row <= valid_; ++row) DrawLine(row, false);
  }

  void LoadFirstPage() {
    top_ = 1;
    cursor_ = 1;
    ReadPage(static_cast<int>(std::min<uint32_t>(kPageRows, Count())));
    DrawPage();
  }

  void Move(uint8_t scan) {
    switch (scan) {
      case host::scan::Down:
        if (cursor_ < valid_) {
          ++cursor_;
        } else if (cursor_ == kPageRows && top_ + kPageRows <= Count()) {
          // Reached on row 10 when a booth follows the page. With 11 booths and top_ 1, 1 + 10 <=
          // 11 moves the page to booths 2-11; at top_ 2 the test fails and the list stops.
          ++top_;
          ReadPage(kPageRows);
          s_.GotoXY(1, 1);
          // Shifts the rows already on screen up by one, so only row 10 has to be drawn.
          s_.DeleteLine();
          DrawLine(kPageRows, false);
        }
        break;
      case host::scan::Up:
        if (cursor_ > 1) {
          --cursor_;
        } else if (top_ > 1) {
          --top_;
          ReadPage(kPageRows);
          s_.GotoXY(1, 1);
          s_.InsertLine();
          DrawLine(1, false);
        }
        break;
      case host::scan::Left:
      case host::scan::Right: {
        int mode = static_cast<int>(mode_);
        // The views stop at 1 and 3 instead of wrapping round.
        if (scan == host::scan::Left && mode > 1) --mode;
        if (scan == host::scan::Right && mode < 3) ++mode;
        mode_ = static_cast<ColumnMode>(mode);
        RedrawMode();
        break;
      }
      default: break;
    }
  }

  void RedrawMode() {
    const ModeText& m = kModes[static_cast<int>(mode_) - 1];
    // The title and caption lie outside the list window and need full-screen coordinates; ListArea
    // has to come before DrawPage, or the page would clear and draw over the whole screen.
    FullScreen(s_);
    SetColor(s_, c_.BarLowerColor);
    SetBackground(s_, c_.BarBackColor);
    WriteAt(s_, 7, 6, m.title);
    DrawCaptionLine(state_, m.keys, 17);
    ListArea();
    DrawPage();
  }

  // The slot read again before it is shown or edited: doors on other nodes
  // may have voted on the booth since the page was read.
  void Refresh() { Slot() = data::ReadBooth(booths_, Record(cursor_)); }

  void Edit() {
    Refresh();
    // A copy from before the editor, which works on Slot() in place. Both states go to
    // WriteEditedBooth, so this has to be taken after Refresh and before TopicEditor.
    data::BoothRecord seen = Slot();
    bool answersRewritten = TopicEditor(state_, Slot());
    // Votes and "Other" answers added meanwhile by other nodes stay.
    bool written = data::WriteEditedBooth(booths_, Record(cursor_), seen, Slot(), answersRewritten);
    if (written) {
      DrawLine(cursor_, false);
      return;
    }
    state_.slots.SaveScreen(kTopicEditorSlot);
    ShowErrorBox(state_, "Error", "Booth changed meanwhile - edits not saved");
    GetKeyWithHelp(state_, "BOOTHS");
    state_.slots.RestoreScreen(kTopicEditorSlot);
    LoadFirstPage();  // the list as the file now stands
  }

  SetupState& state_;
  host::TextScreen& s_;
  data::ConfigRecord& c_;
  host::DosFile booths_;
  std::array<data::BoothRecord, kPageRows> page_{};
  uint32_t top_ = 1;
  int cursor_ = 1;
  int valid_ = 0;  // slots holding booths
  ColumnMode mode_ = ColumnMode::Topics;
};

}  // namespace

std::string FormatBoothLine(const data::BoothRecord& booth, ColumnMode mode) {
  std::string text;
  switch (mode) {
    case ColumnMode::CreatorsTopics:
      text = common::PadRight(booth.Creator.Text(), 32) + booth.Topic.Text();
      break;
    case ColumnMode::Topics: text = booth.Topic.Text(); break;
    case ColumnMode::Questions: text = booth.Question.Text(); break;
  }
  // 69 characters and the mark make 70. A short creator padded to 32 and a topic of 40 give 72, so
  // 37 characters of the topic remain.
  if (text.size() > kLineWidth) text = text.substr(0, kLineWidth - 1) + "\xAF";
  return text;
}

void BoothOperations(SetupState& state) {
  auto list = std::make_unique<BoothList>(state);  // ten booths are 25 KB: not on the stack
  list->Run();
}

}  // namespace setup
