// Reads an INI file, parsing it again only when its bytes changed since the last read. The bytes
// are read every time: a file replaced within the file system's timestamp granularity must
// still be seen.
#pragma once

#include <mutex>
#include <string>

#include "ini_document.h"

namespace merix_internal {

class CachedIniFile {
 public:
  // A copy of the document as the file holds it now (empty when there is no file).
  IniDocument Current(const std::string& path);

 private:
  std::mutex m_mutex;
  std::string m_path;
  std::string m_text;
  IniDocument m_doc;
};

std::string ReadWholeFile(const std::string& path);

}  // namespace merix_internal
