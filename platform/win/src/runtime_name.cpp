/*
 * Builds the file path that stands for a named object, in XDG_RUNTIME_DIR or else /tmp, with the
 * user id in it.
 */
#include "runtime_name.h"

#include <win/named_object.h>

#include <unistd.h>

#include <cstdlib>

#include <win/unicode.h>

namespace win_internal {

std::string RuntimeObjectPath(LPCWSTR name, const char* suffix) {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  std::string path = (base && *base) ? base : "/tmp";
  path += "/tolvane-" + std::to_string(getuid()) + "-";
  for (char c : WideToUtf8(name)) {
    // Slashes are replaced too, so a name stays one file name; a non-ASCII character gives one
    // underscore per UTF-8 byte.
    const bool safe =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    path += safe ? c : '_';
  }
  return path + suffix;
}

}  // namespace win_internal

namespace win {

std::string NamedObjectPath(LPCWSTR name, const char* suffix) { return win_internal::RuntimeObjectPath(name, suffix); }

}  // namespace win
