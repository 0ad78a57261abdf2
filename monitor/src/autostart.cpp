/*
 * Turns the program's start at login on or off through a desktop entry in the user's autostart
 * directory. The entry file is the only state: SetAutoStart writes or removes it and IsAutoStart
 * reads it afresh. Both build the Exec line with QuotedExec and must go on doing so, because the
 * line is compared as a whole.
 */
#include <monitor/autostart.h>

#include <merix/log.h>
#include <win/unicode.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// Desktop entries quote an argument with double quotes and escape ", `, $ and \ inside.
std::string QuotedExec(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    // The path /opt/a$b becomes "/opt/a\$b", quotes included.
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

std::string AutoStartEntryPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // An XDG_CONFIG_HOME that is set but empty counts as unset.
  if (config && *config) {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/autostart/qdmonitor.desktop";
}

bool IsAutoStart(const std::wstring& programPath) {
  std::ifstream entry(AutoStartEntryPath());
  if (!entry) return false;
  // An entry that starts another path, such as an earlier install directory, counts as off.
  const std::string wanted = "Exec=" + QuotedExec(WideToUtf8(programPath));
  for (std::string line; std::getline(entry, line);)
    if (line == wanted) return true;
  return false;
}

bool SetAutoStart(bool on, const std::wstring& programPath) {
  const std::filesystem::path path = AutoStartEntryPath();
  std::error_code error;
  if (!on) {
    // Removing an entry that does not exist sets no error, so switching off twice succeeds both
    // times.
    std::filesystem::remove(path, error);
    return !error;
  }
  // The error is not looked at here: if the directory cannot be made, opening the file fails below
  // and is logged there.
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream entry(path, std::ios::trunc);
  if (!entry) {
    AfxLogWrite(AfxGetProgramLog(), L"设置开机启动失败！！！");
    return false;
  }
  // Cleared so that an older error is not reported for this write; if the failure sets none, EIO
  // is named instead.
  errno = 0;
  entry << "[Desktop Entry]\nType=Application\nName=QelvoOrvessa\nExec=" << QuotedExec(WideToUtf8(programPath))
        << "\nX-GNOME-Autostart-enabled=true\n";
  // Closing flushes the buffered text, so a full disk may show only now; the stream is therefore
  // tested after it.
  entry.close();
  if (!entry) {
    AfxLogWrite(AfxGetProgramLog(), L"%S", std::strerror(errno ? errno : EIO));
    return false;
  }
  return true;
}
