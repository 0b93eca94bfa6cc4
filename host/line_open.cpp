/*
 * Turns the DORVIK_COM<n> setting into an open line. OpenLine installs the signal handlers and
 * reads the character set, then OpenLineOfKind picks the opener from the form of the value, and
 * the result is wrapped as the caller's line. Inherited descriptors are checked and marked
 * close-on-exec before an opener gets them. Failures return null with a message in *error if the
 * caller passed one.
 */
#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "host/caller_charset.h"
#include "host/line.h"
#include "host/line_kinds.h"
#include "host/process_signals.h"

namespace host {
namespace {

// "fd:<N>" / "telnet:<N>": the descriptor number, -1 when it is no number.
int ParseFd(std::string_view digits) {
  int fd = -1;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
  // The whole text must be a number: "12x" stops at the x and gives -1, as do an empty text, a
  // negative number and one too large for int.
  if (ec != std::errc() || end != digits.data() + digits.size() || fd < 0) return -1;
  return fd;
}

bool Inherited(int fd, const std::string& name, std::string* error) {
  if (fcntl(fd, F_GETFD) < 0) {
    if (error) *error = name + ": descriptor " + std::to_string(fd) + " is not open";
    return false;
  }
  // A child program (the sysop's shell) must not get the caller's line.
  fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
  return true;
}

std::unique_ptr<Line> OpenLineOfKind(int comNumber, uint32_t bps, std::string* error,
                                     std::string_view whenUnset) {
  std::string name = "DORVIK_COM" + std::to_string(comNumber);
  const char* env = std::getenv(name.c_str());
  std::string_view value = env ? env : whenUnset;

  if (value.empty() || value == "stdio") return OpenStdioLine(error);
  for (std::string_view kind : {"fd:", "telnet:"}) {
    if (value.substr(0, kind.size()) != kind) continue;
    int fd = ParseFd(value.substr(kind.size()));
    if (fd < 0) {
      if (error) *error = name + ": \"" + std::string(value) + "\" does not name a descriptor";
      return nullptr;
    }
    if (!Inherited(fd, name, error)) return nullptr;
    return kind == "fd:" ? OpenFdLine(fd, error) : OpenTelnetLine(fd, error);
  }
  if (value.substr(0, 8) == "connect:") {
    // connect:HOST:PORT, the port after the last colon; [HOST] for IPv6.
    std::string_view rest = value.substr(8);
    // The last colon splits host from port, so [::1]:2323 gives [::1] and 2323, and the brackets
    // then come off.
    size_t colon = rest.rfind(':');
    std::string_view hostName = colon == std::string_view::npos ? "" : rest.substr(0, colon);
    std::string_view port = colon == std::string_view::npos ? "" : rest.substr(colon + 1);
    if (hostName.size() >= 2 && hostName.front() == '[' && hostName.back() == ']')
      hostName = hostName.substr(1, hostName.size() - 2);
    if (hostName.empty() || port.empty()) {
      if (error) *error = name + ": \"" + std::string(value) + "\" is not connect:HOST:PORT";
      return nullptr;
    }
    auto line = OpenConnectLine(std::string(hostName), std::string(port), error);
    if (!line && error) *error = name + ": " + *error;
    return line;
  }
  if (value[0] == '/') return OpenSerialLine(std::string(value), bps, error);
  if (error)
    *error = name + ": \"" + std::string(value) +
             "\" is not stdio, fd:N, telnet:N, connect:HOST:PORT or a device path";
  return nullptr;
}

}  // namespace

// True only for an open descriptor without close-on-exec; once Inherited() has marked one, this
// returns false for it.
bool InheritedDescriptor(int fd) {
  int flags = fcntl(fd, F_GETFD);
  return flags >= 0 && !(flags & FD_CLOEXEC);
}

std::unique_ptr<Line> OpenLine(int comNumber, uint32_t bps, std::string* error,
                               std::string_view whenUnset) {
  // Comes before any line is opened, so the handlers that restore guarded terminals are in place
  // when a mode changes.
  InstallProcessSignals();
  const char* env = std::getenv("DORVIK_CHARSET");
  // Unset and empty both mean Cp437. Only ParseCharset can leave this without a value, so env is
  // not null in the error below.
  std::optional<Charset> charset = env && *env ? ParseCharset(env) : Charset::Cp437;
  if (!charset) {
    if (error) *error = "DORVIK_CHARSET: \"" + std::string(env) + "\" is not cp437, utf8 or auto";
    return nullptr;
  }
  return OpenCallerLine(OpenLineOfKind(comNumber, bps, error, whenUnset), *charset);
}

}  // namespace host
