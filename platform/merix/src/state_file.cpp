/*
 * Writes a text to the path the environment names, through a .part file renamed over it.
 */
#include <merix/state_file.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

const std::string& StateFilePath() {
  static const std::string path = std::getenv("TOLVANE_STATE_FILE") ? std::getenv("TOLVANE_STATE_FILE") : "";
  return path;
}

void WriteStateFile(const std::string& text) {
  const std::string& path = StateFilePath();
  if (path.empty()) return;
  const std::string partial = path + ".part";
  // The temporary stream closes with this statement, before the rename.
  std::ofstream(partial, std::ios::trunc) << text;
  std::rename(partial.c_str(), path.c_str());
}
