// For tests: a fresh program folder (TOLVANE_HOME) that is removed again at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace merix_testing {

class TempHome {
 public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvane-home-XXXXXX").string();
    m_path = mkdtemp(pattern.data());
    setenv("TOLVANE_HOME", m_path.c_str(), 1);
  }
  ~TempHome() {
    unsetenv("TOLVANE_HOME");
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& relative) const {
    return std::filesystem::path(m_path) / relative;
  }

 private:
  std::string m_path;
};

}  // namespace merix_testing
