/*
 * Reads a file whole and keeps the last parsed document, reusing it while path and text are the
 * same.
 */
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
  // Taken after the disk read, so a slow file does not hold up other readers; the returned copy is
  // made before it is released.
  std::lock_guard lock(m_mutex);
  if (path != m_path || text != m_text) {
    m_doc = IniDocument::Parse(text);
    m_path = path;
    m_text = std::move(text);
  }
  return m_doc;
}

}  // namespace merix_internal
