#include "config_file.h"

#include <fstream>
#include <sstream>

namespace merix_internal {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

IniDocument CachedIniFile::Current(const std::string& path) {
  std::string text = ReadWholeFile(path);
  std::lock_guard lock(mutex_);
  if (path != path_ || text != text_) {
    doc_ = IniDocument::Parse(text);
    path_ = path;
    text_ = std::move(text);
  }
  return doc_;
}

}  // namespace merix_internal
