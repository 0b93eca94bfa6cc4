#pragma once
// Voting on booths: the list of booths that concern the caller, and one
// booth's vote.

#include <cstdint>

namespace door {

struct Door;

enum class ListMode {
  Vote,     // booths the caller has not voted on; vote on one or on all
  Results,  // booths the caller has voted on; show one's results
};

// Pass after pass until the caller selects nothing, the all-new run reaches
// the end of the booth file, or nothing is left to list.
void BoothList(Door& door, ListMode mode);

// Shows booth `record` (0-based), takes the caller's choice and confirmation,
// counts the vote (or the caller's own answer) and shows the results.
void VoteOnBooth(Door& door, uint32_t record);

}  // namespace door
