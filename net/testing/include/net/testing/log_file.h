// The logs a test's program folder collects, and counting lines in them.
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

// How often a text stands in a text (log lines, mostly).
inline int Occurrences(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}
