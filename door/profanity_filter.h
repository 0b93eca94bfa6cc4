#pragma once
// The profanity filter: every occurrence of a listed word, in any letter
// case and inside longer words too, becomes as many "*" as it has letters.
// Ten words are built in; PLARK.PRO in the current directory adds up to 20.

#include <string>
#include <string_view>
#include <vector>

namespace door {

constexpr size_t kBuiltInWords = 10;
constexpr size_t kMaxProfanityWords = 30;
constexpr size_t kProfanityWordLength = 15;

// The built-in words followed by PLARK.PRO's, read afresh: a line starting
// with ";" is a comment, every other line one entry (upper-cased, cut to 15,
// spaces kept; an empty line matches nothing). Lines past the 20th entry are
// ignored. No file: the built-in words alone.
std::vector<std::string> LoadProfanityWords();

// Masks every listed word in `text` (same length back). An entry made only
// of "*" would find its own mask for ever and changes nothing: it is skipped.
std::string MaskWords(std::string_view text, const std::vector<std::string>& words);

// The filter as the door runs it on a typed text: off (`enabled` false)
// returns the text unchanged; on, PLARK.PRO is read again for each call.
std::string FilterText(std::string_view text, bool enabled);

}  // namespace door
