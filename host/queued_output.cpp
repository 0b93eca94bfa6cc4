/*
 * Keeps the lists of open lines and consoles, so that one call can send out everything queued. The
 * lists hold plain pointers and own nothing: an object must unregister before it is destroyed.
 */
#include "host/queued_output.h"

#include <algorithm>
#include <vector>

#include "host/console.h"
#include "host/line_fd.h"

namespace host {

namespace {
// A door has one line; a vector keeps the order and costs nothing.
std::vector<FdLine*>& Lines() {
  static std::vector<FdLine*> lines;
  return lines;
}
std::vector<Console*>& Consoles() {
  static std::vector<Console*> consoles;
  return consoles;
}
template <typename T>
void Forget(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
}  // namespace

void RegisterQueuedOutput(FdLine* line) { Lines().push_back(line); }

void UnregisterQueuedOutput(FdLine* line) { Forget(Lines(), line); }

void RegisterQueuedOutput(Console* console) { Consoles().push_back(console); }

void UnregisterQueuedOutput(Console* console) { Forget(Consoles(), console); }

void FlushQueuedOutput() {
  // Flush and Present must not register or unregister anything, as that would change the list
  // being walked.
  for (FdLine* line : Lines()) line->Flush();
  for (Console* console : Consoles()) console->Present();
}

}  // namespace host
