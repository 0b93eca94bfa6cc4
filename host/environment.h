#pragma once
// The process's environment variables, as DOS kept them for its programs
// (COMSPEC for the sysop's shell).

#include <string>
#include <string_view>

namespace host {

// The variable's value; "" when it is not set.
std::string EnvironmentVariable(std::string_view name);

// The process's working directory; "" when it cannot be told.
std::string CurrentDirectory();

}  // namespace host
