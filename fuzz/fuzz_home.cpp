/*
 * Gives the process a temporary folder of its own, names it in TOLVANE_HOME, opens the log there
 * and deletes the folder at a normal exit.
 */
#include "fuzz_home.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <merix/log.h>
#include <net/text_conv.h>

namespace {

std::string& Home() {
  static std::string* folder = new std::string;  // outlives every other static: removed last
  return *folder;
}

void RemoveHome() {
  std::error_code ignored;
  std::filesystem::remove_all(Home(), ignored);
}

}  // namespace

std::string MakeFuzzHome(const wchar_t* logName) {
  std::string& folder = Home();
  folder = (std::filesystem::temp_directory_path() / "tolvane-fuzz-XXXXXX").string();
  // mkdtemp fills in the six X in place, so folder holds the real name afterwards.
  if (!mkdtemp(folder.data())) std::abort();
  setenv("TOLVANE_HOME", folder.c_str(), 1);
  std::filesystem::create_directories(folder + "/log");
  std::string name;
  WideToAnsi(logName, name);
  // The link must exist before AfxLogOpen looks for the log's path.
  std::filesystem::create_symlink("/dev/null", folder + "/log/" + name + ".log");
  AfxLogOpen(logName);
  std::atexit(RemoveHome);
  return folder;
}
