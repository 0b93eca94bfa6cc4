#pragma once
// The caller's entry, and the screen a new caller sees when the user file is
// full.

#include <string_view>

#include "data/data_users.h"
#include "host/clock.h"
#include "host/dos_file.h"

namespace door {

// Where the door shows its text; the 2000-caller screen goes through it.
class LineOutput {
 public:
  virtual ~LineOutput() = default;
  virtual void ClearScreen() = 0;
  // Shows the text followed by a line end.
  virtual void ShowLine(std::string_view text) = 0;
};

// The four-line error screen for a new caller the user file has no room for.
void ShowUserLimit(LineOutput& out);

// data::FindOrAddUser; a new caller who finds the user file full sees
// ShowUserLimit and the door ends with exit code 0, writing nothing.
void AdmitCaller(host::DosFile& users, data::Caller& caller, std::string_view callerName,
                 host::Clock& clock, LineOutput& out);

}  // namespace door
