// Turns the readable help source (setup/plsetup_help.txt) into PLSETUP.HLP,
// the indexed help file the setup's help viewer reads.
//
// Source: "@@ NAME" starts a topic; lines starting with "#" are comments;
// every other line is a help line as written (trailing blanks dropped, blank
// lines at either end of a topic dropped). A line starting with "~" is shown
// in light blue without the "~".
//
// Output, little-endian: int32 N; N index entries of 64 bytes (counted name
// of 30, int32 P, int32 L, 25 bytes unused); then each topic's L lines as
// counted strings from offset P + 4.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/text.h"
#include "setup/help_file.h"

namespace {

// The limits and layout are the reader's (setup/help_file.h), so every file
// written is one the viewer shows whole.
using setup::kHelpIndexEntry, setup::kHelpLinesMax, setup::kHelpNameMax, setup::kHelpWindowWidth;

struct Topic {
  std::string name;
  std::vector<std::string> lines;
  int sourceLine = 0;
};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

void PutInt32(std::string& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

bool Fail(const std::string& file, int line, const std::string& what) {
  std::cerr << file << ":" << line << ": " << what << "\n";
  return false;
}

bool Parse(const std::string& file, std::istream& in, std::vector<Topic>& topics) {
  std::string raw;
  int lineNo = 0;
  bool ok = true;
  std::set<std::string> seen;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (raw.rfind("@@", 0) == 0) {
      Topic t;
      t.name = Trim(raw.substr(2));
      t.sourceLine = lineNo;
      if (t.name.empty() || t.name.size() > kHelpNameMax)
        ok = Fail(file, lineNo, "topic name must be 1 to 30 characters");
      if (!seen.insert(common::UpperCase(t.name)).second)
        ok = Fail(file, lineNo, "topic " + t.name + " twice");
      topics.push_back(t);
      continue;
    }
    if (!raw.empty() && raw[0] == '#') continue;
    size_t end = raw.find_last_not_of(' ');
    std::string text = end == std::string::npos ? "" : raw.substr(0, end + 1);
    if (topics.empty()) {
      if (!text.empty()) ok = Fail(file, lineNo, "text before the first topic");
      continue;
    }
    for (unsigned char c : text)
      if (c < 32 || c > 126) {
        ok = Fail(file, lineNo, "only printable ASCII is allowed (no tabs)");
        break;
      }
    size_t visible = text.size() - (!text.empty() && text[0] == '~' ? 1 : 0);
    if (visible > kHelpWindowWidth)
      ok = Fail(file, lineNo,
                "line longer than " + std::to_string(kHelpWindowWidth) + " characters");
    topics.back().lines.push_back(text);
  }
  for (Topic& t : topics) {
    while (!t.lines.empty() && t.lines.back().empty()) t.lines.pop_back();
    size_t lead = 0;
    while (lead < t.lines.size() && t.lines[lead].empty()) ++lead;
    t.lines.erase(t.lines.begin(), t.lines.begin() + static_cast<long>(lead));
    if (t.lines.empty()) ok = Fail(file, t.sourceLine, "topic " + t.name + " has no text");
    if (t.lines.size() > kHelpLinesMax)
      ok = Fail(file, t.sourceLine, "topic " + t.name + " has more than 255 lines");
  }
  return ok;
}

std::string Build(const std::vector<Topic>& topics) {
  std::string index, texts;
  size_t textStart = 4 + kHelpIndexEntry * topics.size();
  for (const Topic& t : topics) {
    std::string entry(kHelpIndexEntry, '\0');
    entry[0] = static_cast<char>(t.name.size());
    entry.replace(1, t.name.size(), t.name);
    std::string numbers;
    PutInt32(numbers, static_cast<int32_t>(textStart + texts.size() - 4));
    PutInt32(numbers, static_cast<int32_t>(t.lines.size()));
    entry.replace(31, 8, numbers);
    index += entry;
    for (const std::string& line : t.lines) {
      texts.push_back(static_cast<char>(line.size()));
      texts += line;
    }
  }
  std::string out;
  PutInt32(out, static_cast<int32_t>(topics.size()));
  return out + index + texts;
}

}  // namespace

int main(int argc, char** argv) {
  // help_compiler SOURCE OUTPUT [--require NAME,NAME,...]
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--require")) {
    std::cerr << "usage: help_compiler SOURCE OUTPUT [--require NAME,NAME,...]\n";
    return 2;
  }
  std::string source = argv[1], output = argv[2];
  std::ifstream in(source, std::ios::binary);
  if (!in) {
    std::cerr << source << ": cannot open\n";
    return 1;
  }
  std::vector<Topic> topics;
  bool ok = Parse(source, in, topics);
  if (argc == 5) {
    std::set<std::string> have;
    for (const Topic& t : topics) have.insert(common::UpperCase(t.name));
    std::stringstream names(argv[4]);
    std::string name;
    while (std::getline(names, name, ','))
      if (!name.empty() && !have.count(common::UpperCase(name)))
        ok = Fail(source, 0, "topic " + name + " missing");
  }
  if (!ok) return 1;
  std::string bytes = Build(topics);
  std::string temp = output + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
      std::cerr << temp << ": cannot write\n";
      return 1;
    }
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    std::cerr << output << ": cannot replace\n";
    return 1;
  }
  return 0;
}
