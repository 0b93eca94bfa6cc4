#include "door/profanity_filter.h"

#include <algorithm>
#include <array>

#include "common/text.h"
#include "host/dos_file.h"

namespace door {
namespace {

constexpr std::array<std::string_view, kBuiltInWords> kBuiltIn = {
    "FUCK", "SHIT", "BITCH", "CUNT", "COCK", "WHORE", "ASSHOLE", "DICK", "PUSSY", "BASTARD"};

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = common::UpperChar(c);
  return out;
}

}  // namespace

std::vector<std::string> LoadProfanityWords() {
  std::vector<std::string> words(kBuiltIn.begin(), kBuiltIn.end());
  host::TextReader file;
  if (file.TryOpen("PLARK.PRO") != 0) return words;
  std::string line;
  while (file.ReadLine(line)) {
    if (!line.empty() && line[0] == ';') continue;
    // The table has room for 20 of the sysop's words; the rest are ignored
    // (the file is still read to its end, so a read error is still seen).
    if (words.size() >= kMaxProfanityWords) continue;
    words.push_back(UpperAscii(std::string_view(line).substr(0, kProfanityWordLength)));
  }
  file.Close();
  return words;
}

std::string MaskWords(std::string_view input, const std::vector<std::string>& words) {
  std::string text(input);
  std::string upper = UpperAscii(text);
  for (const std::string& word : words) {
    if (word.empty()) continue;
    if (std::all_of(word.begin(), word.end(), [](char c) { return c == '*'; })) continue;
    // Search again from the start after every mask, as the list is applied;
    // each mask turns at least one letter that is not "*" into "*", so it ends.
    for (;;) {
      size_t p = upper.find(word);
      if (p == std::string::npos) break;
      text.replace(p, word.size(), word.size(), '*');
      upper.replace(p, word.size(), word.size(), '*');
    }
  }
  return text;
}

std::string FilterText(std::string_view text, bool enabled) {
  if (!enabled) return std::string(text);
  return MaskWords(text, LoadProfanityWords());
}

}  // namespace door
