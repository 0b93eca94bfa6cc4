#pragma once
// PLSETUP.HLP, the setup's indexed help file: a 32-bit count N, N index
// entries of 64 bytes (topic name as a counted string of 30, text position
// P, line count L), and each topic's L lines as counted strings from P + 4.
//
// The file is data the sysop may replace, so nothing in it is trusted: the
// page holds at most what the viewer can show, whatever the file claims.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace setup {

constexpr size_t kHelpLinesMax = 255;
constexpr size_t kHelpLineMax = 60;
constexpr size_t kHelpIndexEntry = 64;
constexpr size_t kHelpNameMax = 30;
constexpr size_t kHelpWindowWidth = 58;  // what the viewer shows of a line

struct HelpPage {
  std::vector<std::string> lines;  // at most kHelpLinesMax, each at most kHelpLineMax
};

// The page for `topic` (compared without regard to letter case) from the
// help file at `path`. A file that cannot be opened gives the two lines
// "Cannot locate help file," and `shownPath` (its end, when it is wider than
// the viewer's window); a topic that is not there, or whose text cannot be
// read, gives "Cannot locate help topic," and "help file possibly
// corrupt.". A topic cut short by the end of the file keeps the lines that
// are there whole.
HelpPage LoadHelpTopic(std::string_view path, std::string_view topic, std::string_view shownPath);

}  // namespace setup
