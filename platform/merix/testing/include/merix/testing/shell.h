// For tests that drive outside tools (xdotool, import): what a shell command prints.
#pragma once

#include <cstdio>
#include <string>

namespace merix_testing {

inline std::string ShellOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

}  // namespace merix_testing
