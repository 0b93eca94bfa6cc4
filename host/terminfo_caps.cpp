#include "host/terminfo_caps.h"

#include <curses.h>
#include <term.h>

namespace host {

namespace {
bool Valid(const char* s) { return s != nullptr && s != reinterpret_cast<const char*>(-1); }
}  // namespace

std::string TerminfoString(const char* name) {
  const char* value = tigetstr(name);
  return Valid(value) ? std::string(value) : std::string();
}

std::string TerminfoParam(const char* name, int value) {
  const char* format = tigetstr(name);
  if (!Valid(format)) return {};
  const char* filled = tiparm(format, value);
  return Valid(filled) ? std::string(filled) : std::string();
}

void DropAlternateScreen() {
  // The strings are blanked where they are stored, so that every copy of
  // the description curses keeps sees them empty.
  for (const char* name : {"smcup", "rmcup"}) {
    char* value = tigetstr(name);
    if (Valid(value)) value[0] = '\0';
  }
}

}  // namespace host
