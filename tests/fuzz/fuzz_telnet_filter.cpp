// The telnet filter over any bytes a caller's client sends, in pieces of any
// size: the caller's data comes out the same however the bytes are cut, is
// never longer than what came in, and the answers to negotiations stay in
// proportion (no option is argued without end).
//
// Input: the first byte sets the piece size, the rest is the wire.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "host/telnet_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + data[0] % 17;
  const uint8_t* wire = data + 1;
  const size_t n = size - 1;

  host::TelnetFilter whole;
  std::string wholeData, wholeReply;
  whole.Receive(wire, n, wholeData, wholeReply);

  host::TelnetFilter cut;
  std::string cutData, cutReply;
  for (size_t at = 0; at < n; at += piece)
    cut.Receive(wire + at, n - at < piece ? n - at : piece, cutData, cutReply);

  FUZZ_CHECK(cutData == wholeData);
  FUZZ_CHECK(cutReply == wholeReply);
  FUZZ_CHECK(wholeData.size() <= n);
  // One three-byte answer at most for each three-byte negotiation.
  FUZZ_CHECK(wholeReply.size() <= n + 3);
  return 0;
}
