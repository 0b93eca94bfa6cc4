#include "host/queued_output.h"

#include <algorithm>
#include <vector>

#include "host/line_fd.h"

namespace host {

namespace {
// A door has one line; a vector keeps the order and costs nothing.
std::vector<FdLine*>& Lines() {
  static std::vector<FdLine*> lines;
  return lines;
}
}  // namespace

void RegisterQueuedOutput(FdLine* line) { Lines().push_back(line); }

void UnregisterQueuedOutput(FdLine* line) {
  auto& lines = Lines();
  lines.erase(std::remove(lines.begin(), lines.end(), line), lines.end());
}

void FlushQueuedOutput() {
  for (FdLine* line : Lines()) line->Flush();
}

}  // namespace host
