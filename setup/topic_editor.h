#pragma once
// The topic editor and the answer editor, both on the booth list's copy of
// a booth. Neither writes the booth file; the answer editor writes the
// booth's answers afresh to the end of the answer file when it is left.

#include "data/data_records.h"
#include "setup/setup_state.h"

namespace setup {

// Edits Topic, Question, Creator and AllowNew until Esc; E opens the answer
// editor. True when the answer editor rewrote AnswerPos.
bool TopicEditor(SetupState& state, data::BoothRecord& booth);

// Edits the answer texts until Esc, then appends them all to PLARK.ASW and
// points AnswerPos at the new copies (setting PackPending). False, with the
// booth unchanged, when the answer file cannot be opened.
bool AnswerEditor(SetupState& state, data::BoothRecord& booth);

}  // namespace setup
