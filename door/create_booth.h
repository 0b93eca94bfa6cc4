#pragma once
// Creating a booth: topic, question, answers, "Other", and "Save?". Nothing
// is written before the caller says Y to "Save?".

namespace door {

struct Door;

void CreateBooth(Door& door);

}  // namespace door
