/*
 * Finds the host program's folder from the environment, else from the link to the running
 * executable, else uses the current folder.
 */
#include "host_folder.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

std::string HostProgramFolder() {
  const char* home = std::getenv("TOLVANE_HOME");
  if (home != nullptr && *home != '\0') return home;
  char exe[PATH_MAX] = {};
  // readlink adds no terminating zero, so the returned length marks the end of the path.
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (length <= 0) return ".";
  const std::string path(exe, static_cast<size_t>(length));
  return path.substr(0, path.rfind(kPathSeparator));
}
