#include "doorkit/escape_sequence.h"

#include "doorkit/kit.h"

namespace doorkit {
namespace {

constexpr double kEscapeWaitSeconds = 0.150;
// A longer run of parameter bytes is no key a terminal sends.
constexpr int kMostSequence = 16;

bool KeyWaiting(Kit& kit) { return kit.LocalKeyReady() || kit.RemoteKeyReady(); }

// A key that comes sooner ends the wait, which changes nothing of what follows.
void WaitForSequence(Kit& kit) {
  host::Clock& clock = kit.Clock();
  const double start = clock.Monotonic();
  while (!KeyWaiting(kit)) {
    double left = kEscapeWaitSeconds - (clock.Monotonic() - start);
    if (left <= 0) return;
    kit.WaitForInput(kit.Line(), &kit.Console(), left);
  }
}

}  // namespace

EscapeKey ReadAfterEsc(Kit& kit) {
  if (!KeyWaiting(kit)) WaitForSequence(kit);
  if (!KeyWaiting(kit)) return {EscapeKey::Kind::Lone, 0};
  uint8_t next = kit.WaitKey();
  if (next == 'O') return {EscapeKey::Kind::Sequence, kit.WaitKey()};  // SS3
  if (next != '[') return {EscapeKey::Kind::Other, next};
  // CSI, also the console's ESC [ [ A: parameters (a modified cursor key is
  // ESC [ 1 ; 5 B) and intermediates up to the final byte.
  while (next == '[') next = kit.WaitKey();
  int length = 0;
  while (next >= 0x20 && next <= 0x3F && ++length < kMostSequence) next = kit.WaitKey();
  return {EscapeKey::Kind::Sequence, next};
}

void WaitForAnyKey(Kit& kit) {
  if (kit.WaitKey() == 27) ReadAfterEsc(kit);
}

}  // namespace doorkit
