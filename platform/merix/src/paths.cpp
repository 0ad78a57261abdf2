/*
 * Builds paths from the program's folder, which is TOLVANE_HOME when set and otherwise the folder
 * of the running executable, and creates folders.
 */
#include <unistd.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>

#include <merix/paths.h>
#include <win/path.h>

namespace {

std::wstring ProgramFolder() {
  const char* home = std::getenv("TOLVANE_HOME");
  std::string folder;
  if (home && *home) {
    folder = home;
  } else {
    std::error_code ec;
    folder = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
  }
  // The closing slash lets a suffix be appended as it is.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return PathFromNative(folder);
}

}  // namespace

std::wstring AfxGetModulePath(LPCWSTR suffix) {
  std::wstring path = ProgramFolder();
  if (suffix) path += suffix;
  for (wchar_t& c : path)
    if (c == L'\\') c = L'/';
  return path;
}

LPWSTR AfxGetModulePath(LPWSTR out, int size, LPCWSTR suffix) {
  if (!out || size <= 0) return out;
  const std::wstring path = AfxGetModulePath(suffix);
  // A path too long is cut: size 4 leaves three characters and the terminator.
  const size_t n = std::min(path.size(), static_cast<size_t>(size - 1));
  std::wmemcpy(out, path.data(), n);
  out[n] = 0;
  return out;
}

BOOL AfxCreateFolder(LPCWSTR folder, int) {
  if (!folder || !*folder) return FALSE;
  std::error_code ec;
  const std::filesystem::path path(PathToNative(folder));
  std::filesystem::create_directories(path, ec);
  // create_directories returns false for a folder already there, so the result comes from looking
  // again.
  return std::filesystem::is_directory(path, ec) ? TRUE : FALSE;
}
