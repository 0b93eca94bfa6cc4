#pragma once
// Results display: a booth's answers with bars, percentages and vote counts.

#include <cstdint>
#include <string>

namespace door {

struct ColorSet;
struct Door;

// The bar, percentage and count part of an answer's line (total > 0): up to
// 14 blocks, the last a half block when the fraction is 0.5 or more; the
// percentage with one decimal, a 5 or more in the second decimal rounding
// up; "Vote" or "Votes".
std::string ResultLine(uint32_t count, uint32_t total, const ColorSet& colors);
// The percentage text alone ("33.3", "100.0").
std::string PercentText(uint32_t count, uint32_t total);

// Shows booth `record`'s results, eleven answers a page, and leaves the
// cursor in the "Select: " field of the prompt line.
void ShowResults(Door& door, uint32_t record);

}  // namespace door
