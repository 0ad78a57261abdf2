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
    path_ = mkdtemp(pattern.data());
    setenv("TOLVANE_HOME", path_.c_str(), 1);
  }
  ~TempHome() {
    unsetenv("TOLVANE_HOME");
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& path() const { return path_; }
  std::filesystem::path operator/(const std::string& relative) const { return std::filesystem::path(path_) / relative; }

 private:
  std::string path_;
};

}  // namespace merix_testing
