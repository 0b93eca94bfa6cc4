#pragma once
// The booth list: PLARK.DAT ten booths at a time in three column views,
// with editing, results and deletion.

#include <cstdint>
#include <string>

#include "data/data_records.h"
#include "setup/setup_state.h"

namespace setup {

// 1 creators and topics, 2 topics (the start), 3 questions.
enum class ColumnMode : uint8_t { CreatorsTopics = 1, Topics = 2, Questions = 3 };

// A list line's text, at most 70 characters (a longer one ends in "\xAF").
std::string FormatBoothLine(const data::BoothRecord& booth, ColumnMode mode);

// Runs the list until Esc; the screen is put back as it was.
void BoothOperations(SetupState& state);

}  // namespace setup
