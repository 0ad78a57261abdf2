#pragma once
#include <merix/testing/temp_home.h>

#include <fstream>
#include <sstream>
#include <string>

// The text of a named log of the test's program folder (UTF-8 on disk).
inline std::string ReadLogFile(const merix_testing::TempHome& home, const char* name) {
  std::ifstream in(home / (std::string("log/") + name + ".log"));
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}
