/*
 * Wraps two process-wide lookups so that a failure comes back as an empty string.
 */
#include "host/environment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace host {

std::string EnvironmentVariable(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise.
  const char* value = std::getenv(std::string(name).c_str());
  return value ? std::string(value) : std::string();
}

std::string CurrentDirectory() {
  std::error_code error;
  std::filesystem::path dir = std::filesystem::current_path(error);
  return error ? std::string() : dir.string();
}

}  // namespace host
