/*
 * Finds a topic in the indexed help file and returns its lines, or a short message in their place.
 * The index is searched from the start and the first matching name decides; its position and count
 * then go to ReadLines. Failures come back as an ordinary page, so the caller needs no error path.
 */
#include "setup/help_file.h"

#include <algorithm>
#include <cstdint>

#include "common/text.h"
#include "host/dos_file.h"

namespace setup {

namespace {

// Lowest byte first: 4, 1, 0, 0 gives 260. A set top bit gives a negative number, which the
// callers have to expect.
int32_t Int32At(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

HelpPage Corrupt() {
  return HelpPage{{"Cannot locate help topic,", "help file possibly corrupt."}};
}

// Reads the lines of a topic that lie whole inside the file, at most the
// viewer's count, each cut to the viewer's width.
HelpPage ReadLines(host::DosFile& file, uint64_t fileSize, int64_t start, int32_t count) {
  if (start < 0 || static_cast<uint64_t>(start) > fileSize) return Corrupt();
  size_t wanted = static_cast<size_t>(std::clamp<int32_t>(count, 0, kHelpLinesMax));
  // A counted string takes at most 256 bytes, its length byte and 255 characters, so 3 lines need
  // no more than 768.
  size_t span = std::min<uint64_t>(fileSize - static_cast<uint64_t>(start), wanted * 256);
  std::vector<uint8_t> bytes(span);
  bytes.resize(file.ReadSomeAt(static_cast<uint64_t>(start), bytes.data(), span));
  HelpPage page;
  size_t pos = 0;
  while (page.lines.size() < wanted && pos < bytes.size()) {
    size_t length = bytes[pos];
    if (pos + 1 + length > bytes.size()) break;
    const char* text = reinterpret_cast<const char*>(&bytes[pos + 1]);
    page.lines.emplace_back(text, std::min(length, kHelpLineMax));
    // Steps over the full stored length even when the line was cut, or the next length byte would
    // be read from the middle of the text.
    pos += 1 + length;
  }
  // A topic with a count of zero or less gives an empty page, not the message.
  if (page.lines.empty() && wanted > 0) return Corrupt();
  return page;
}

}  // namespace

HelpPage LoadHelpTopic(std::string_view path, std::string_view topic, std::string_view shownPath) {
  host::DosFile file;
  if (file.TryOpen(path, host::DosFile::Mode::ReadOnly, 1) != 0) {
    std::string shown(shownPath);
    // The file's name is the part worth seeing: a long path loses its start.
    if (shown.size() > kHelpWindowWidth)
      shown = "..." + shown.substr(shown.size() - (kHelpWindowWidth - 3));
    return HelpPage{{"Cannot locate help file,", shown}};
  }
  uint64_t size = file.ByteSize();
  uint8_t head[4];
  // Stays the answer if the count cannot be read, the index ends early or no name matches.
  HelpPage page = Corrupt();
  if (file.ReadSomeAt(0, head, 4) == 4) {
    int32_t entries = Int32At(head);
    std::string want = common::UpperCase(topic.substr(0, kHelpNameMax));
    for (int64_t i = 0; i < entries; ++i) {
      uint64_t at = 4 + kHelpIndexEntry * static_cast<uint64_t>(i);
      uint8_t entry[kHelpIndexEntry];
      if (at + kHelpIndexEntry > size ||
          file.ReadSomeAt(at, entry, kHelpIndexEntry) != kHelpIndexEntry)
        break;
      // Capped at 30, so the name cannot run into the position that starts at byte 31.
      size_t nameLength = std::min<size_t>(entry[0], kHelpNameMax);
      std::string_view name(reinterpret_cast<const char*>(entry + 1), nameLength);
      if (common::UpperCase(name) != want) continue;
      // Widened to 64 bits before adding 4, so a position near the 32-bit limit does not overflow.
      page =
          ReadLines(file, size, static_cast<int64_t>(Int32At(entry + 31)) + 4, Int32At(entry + 35));
      break;
    }
  }
  file.Close();
  return page;
}

}  // namespace setup
