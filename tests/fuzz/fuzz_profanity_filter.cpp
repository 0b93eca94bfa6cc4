// FilterText with any PLARK.PRO: the text keeps its length, nothing but
// "*" is put in, the word table stays within 30 entries of 15 characters,
// and a second call gives the same answer.
//
// Input: the text, part separator, PLARK.PRO (absent when the input has no
// separator).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/profanity_filter.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterScratchDir();
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto parts = fuzz::SplitParts(data, size, 2);
  if (input.find(fuzz::kPartSeparator) == std::string_view::npos)
    fuzz::RemoveFile("PLARK.PRO");
  else
    fuzz::WriteFile("PLARK.PRO", parts[1]);
  std::string text(parts[0].substr(0, 255));

  try {
    std::vector<std::string> words = door::LoadProfanityWords();
    FUZZ_CHECK(words.size() >= door::kBuiltInWords && words.size() <= door::kMaxProfanityWords);
    for (const std::string& w : words) FUZZ_CHECK(w.size() <= door::kProfanityWordLength);

    FUZZ_CHECK(door::FilterText(text, false) == text);
    std::string once = door::FilterText(text, true);
    FUZZ_CHECK(once.size() == text.size());
    for (size_t i = 0; i < text.size(); ++i) FUZZ_CHECK(once[i] == text[i] || once[i] == '*');
    FUZZ_CHECK(door::FilterText(text, true) == once);
    FUZZ_CHECK(door::MaskWords(text, words) == once);
  } catch (const host::ProgramEnded&) {
    // A read error inside PLARK.PRO is a run-time I/O error: an answer.
  }
  return 0;
}
