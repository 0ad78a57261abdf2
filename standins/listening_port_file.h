// A stand-in's port in a file of the program folder while it listens: the run scripts wait for the
// file, so a stand-in that cannot listen stops the script at once instead of leaving it running
// without one of its parts.
#pragma once

#include <merix/paths.h>
#include <win/types.h>
#include <win/unicode.h>

#include <filesystem>
#include <fstream>

class ListeningPortFile {
 public:
  // Written once the stand-in listens on port; removed when it stops.
  ListeningPortFile(const wchar_t* name, WORD port) : m_file(WideToUtf8(AfxGetModulePath(name))) {
    std::ofstream(m_file) << port << '\n';
  }
  ~ListeningPortFile() { std::filesystem::remove(m_file); }
  ListeningPortFile(const ListeningPortFile&) = delete;
  ListeningPortFile& operator=(const ListeningPortFile&) = delete;

 private:
  std::filesystem::path m_file;
};
