// Looks for lines in what a log gains from now on, reading only what is new at each look.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

class LogSearch {
 public:
  using Match = std::function<bool(const std::string& line)>;
  LogSearch(std::string path, Match match);
  // Reads what the log has gained; true once a whole line matched.
  bool Found();

 private:
  const std::string m_path;
  const Match m_match;
  std::uintmax_t m_offset = 0;
  std::string m_partial;  // a line not yet ended
  bool m_found = false;
};
