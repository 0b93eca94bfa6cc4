#include "host/environment.h"

#include <cstdlib>

namespace host {

std::string EnvironmentVariable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value ? std::string(value) : std::string();
}

}  // namespace host
