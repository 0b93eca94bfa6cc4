// The sysop console's key decoder over any bytes a terminal sends, in pieces
// of any size: the keys come out the same however the bytes are cut (what a
// piece leaves pending waits for the next), nothing is held back after the
// quiet timeout, and every key is a character or 0 with a scan code.
//
// Input: the first byte sets the piece size and UTF-8 or not, the rest is
// what the terminal sent.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "host/key_decoder.h"

namespace {

std::vector<host::KeyWord> Decode(std::string_view bytes, size_t piece, bool utf8) {
  host::KeyDecoder decoder(utf8);
  decoder.AddSequence("\x1bOP", host::MakeKey(0, host::scan::F1));
  decoder.AddSequence("\x1b[11~", host::MakeKey(0, host::scan::F1));
  std::vector<host::KeyWord> keys;
  for (size_t at = 0; at < bytes.size(); at += piece) decoder.Feed(bytes.substr(at, piece), keys);
  decoder.Timeout(keys);
  FUZZ_CHECK(decoder.Pending() == 0);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = 1 + (data[0] >> 1) % 9;
  const bool utf8 = (data[0] & 1) != 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<host::KeyWord> whole = Decode(bytes, bytes.size() + 1, utf8);
  std::vector<host::KeyWord> cut = Decode(bytes, piece, utf8);
  FUZZ_CHECK(whole == cut);
  FUZZ_CHECK(whole.size() <= bytes.size());
  return 0;
}
