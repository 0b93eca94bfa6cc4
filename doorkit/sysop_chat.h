#pragma once
// F10: a line-by-line chat between the sysop and the caller, inside WaitKey
// so every watch of the call stays in force.

namespace doorkit {

class Kit;

// Returns when the sysop (never the caller) presses Esc; does nothing when
// a chat is already running.
void SysopChat(Kit& kit);

}  // namespace doorkit
