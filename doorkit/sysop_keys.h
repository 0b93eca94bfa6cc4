#pragma once
// The sysop's F4-F7 and the Y prompt that guards F4 and F6. WaitKey reaches
// them through the kit's SysopActions; only the local keyboard answers them.

#include <string_view>

namespace doorkit {

class Kit;

// Status row 1 = text, row 2 counts down from 10 once a second. True only
// when the sysop pressed Y (or y) before 11 seconds had passed; any other
// key, extended keys included, cancels at once. The caller's keys stay in
// the line's buffer.
bool ConfirmPrompt(Kit& kit, std::string_view text);

void ForcedExit(Kit& kit);  // F4: ends the program (exit code 0) when confirmed
void BeepSysop(Kit& kit);   // F5: local speaker only; the caller gets nothing
void Disconnect(Kit& kit);  // F6: hangs up and ends the program when confirmed
void LineNoise(Kit& kit);   // F7: 0-63 random bytes, never a BEL

}  // namespace doorkit
