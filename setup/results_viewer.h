#pragma once
// The setup's results viewer: every answer of a booth with a ten-character
// bar, its share of the votes and its count, inside the booth list's frame.

#include <cstdint>
#include <string>

#include "data/data_records.h"
#include "setup/setup_state.h"

namespace setup {

// "|B[|P" bar "|B] |H" percent "|N% |B(|H" votes "|B)", the bar ten
// characters of full blocks and at most one half block, the percentage with
// one decimal. Exact for any counts (votes up to 65535, a 32-bit total).
std::string FormatResultBar(uint32_t votes, uint32_t total);

// Shows the booth's results until Esc; changes nothing.
void ResultsViewer(SetupState& state, const data::BoothRecord& booth);

}  // namespace setup
