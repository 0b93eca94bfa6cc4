#include "host/sysop_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

#include "host/cp437.h"
#include "host/dos_file.h"
#include "host/environment.h"

namespace host {
namespace {

// The log is process state, like the end-of-program chain it is fed from.
struct LogState {
  bool open = false;
  std::string path;
  int node = 0;
  std::string caller;
};

LogState& State() {
  static LogState state;
  return state;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The length of the escape sequence that starts at text[at] (an ESC): CSI
// up to its final byte, string commands (OSC, DCS ...) up to BEL or ST,
// others up to their final byte.
size_t EscapeLength(std::string_view text, size_t at) {
  size_t i = at + 1;
  if (i >= text.size()) return 1;
  unsigned char kind = static_cast<unsigned char>(text[i]);
  if (kind == '[') {
    ++i;
    while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x3F) ++i;
    if (i < text.size() && text[i] >= 0x40 && text[i] <= 0x7E) ++i;
    return i - at;
  }
  if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
    for (++i; i < text.size(); ++i) {
      if (text[i] == '\a') return i + 1 - at;
      if (text[i] == '\x1b')
        return (i + 1 < text.size() && text[i + 1] == '\\' ? i + 2 : i + 1) - at;
    }
    return i - at;
  }
  while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F) ++i;
  if (i < text.size() && text[i] >= 0x30 && text[i] <= 0x7E) ++i;
  return i - at;
}

// The length of the well-formed UTF-8 character at text[at] and its code
// point; 0 when the bytes there are not one.
size_t Utf8Length(std::string_view text, size_t at, char32_t& codePoint) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  codePoint = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    unsigned char c = static_cast<unsigned char>(text[at + k]);
    if ((c & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (c & 0x3F);
  }
  return length;
}

bool HasSomethingToRead(std::string_view text) {
  for (unsigned char c : text)
    if (std::isalnum(c)) return true;
  return false;
}

std::string TwoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n);
  return buffer;
}

}  // namespace

std::string LogSafeText(std::string_view text, bool cp437) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B) {
      i += EscapeLength(text, i);
    } else if (c == '\t') {
      out.push_back(' ');
      ++i;
    } else if (IsControl(c)) {
      out.push_back('?');
      ++i;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
    } else if (cp437) {
      AppendUtf8(Cp437ToUnicode(c), out);
      ++i;
    } else {
      char32_t codePoint = 0;
      size_t length = Utf8Length(text, i, codePoint);
      if (length == 0 || (codePoint >= 0x80 && codePoint <= 0x9F)) {
        out.push_back('?');  // a C1 control, or a byte of no character
        i += length == 0 ? 1 : length;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
    }
  }
  return out;
}

std::string FormatLogLine(const LocalDateTime& when, int node, std::string_view caller,
                          std::string_view message) {
  // Leading blanks and the screens' square bullet say nothing in a log.
  std::string text = LogSafeText(message, false);
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  if (text.compare(start, 3, "\xE2\x96\xA0") == 0) start += 3;
  while (start < text.size() && text[start] == ' ') ++start;
  size_t end = text.size();
  while (end > start && text[end - 1] == ' ') --end;

  return std::to_string(when.year) + "-" + TwoDigits(when.month) + "-" + TwoDigits(when.day) + " " +
         TwoDigits(when.hour) + ":" + TwoDigits(when.minute) + ":" + TwoDigits(when.second) +
         " node " + std::to_string(node) + " [" + LogSafeText(caller, true) + "] " +
         text.substr(start, end - start) + "\n";
}

bool AppendLogLine(const std::string& path, std::string_view line) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = ::write(fd, line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  // A short append is not tried again: the rest would be a line of its own.
  return n == static_cast<ssize_t>(line.size());
}

void OpenSysopLog(std::string_view defaultName) {
  LogState& state = State();
  std::string named = EnvironmentVariable("DORVIK_LOG");
  std::string lower = named;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  state.open = lower != "off";
  state.path = named.empty() ? ResolvePath(defaultName) : named;
}

void SetLogCall(int node, std::string_view caller) {
  State().node = node;
  State().caller = caller;
}

void LogEvent(std::string_view message) {
  LogState& state = State();
  if (!state.open || !HasSomethingToRead(message)) return;
  AppendLogLine(state.path,
                FormatLogLine(ProcessClock().Local(), state.node, state.caller, message));
}

}  // namespace host
