/*
 * Appends messages to a log file named after the current local date. SetLogPath derives the base
 * path once, and Log adds date and extension on each call, so a new file begins after midnight
 * without a restart. Errors in creating folders or opening the file are swallowed: logging never
 * reports failure to its caller.
 */
#include "quill_log.h"

#include <boost/filesystem.hpp>

#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "host_folder.h"

namespace {

constexpr size_t kMessageBuffer = 5120;

}  // namespace

void QuillLog::SetLogPath(const std::string& path) {
  const auto slash = path.rfind(kPathSeparator);
  if (slash == std::string::npos) return;
  const boost::filesystem::path folder(path.substr(0, slash + 1));
  boost::system::error_code ignored;
  if (!boost::filesystem::exists(folder, ignored)) boost::filesystem::create_directories(folder, ignored);
  const auto dot = path.rfind('.');
  // "log/speech.log" leaves "log/speech", to which Log adds, say, "2024-05-01.log".
  if (dot != std::string::npos) m_basePath = path.substr(0, dot);
}

void QuillLog::Log(int level, const char* format, ...) {
  char message[kMessageBuffer] = {};
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // vsnprintf returns the full length needed, so a message of 5120 bytes or more is dropped whole
  // instead of being written cut off.
  if (length <= 0 || static_cast<size_t>(length) >= kMessageBuffer) return;

  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  char clock[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  std::strftime(clock, sizeof clock, "%H:%M:%S", &local);

  std::FILE* file = std::fopen((m_basePath + date + ".log").c_str(), "ab");
  if (file == nullptr) return;
  std::fprintf(file, "%s  %s********%s******\n", clock, LevelPrefix(level), message);
  std::fflush(file);
  std::fclose(file);
}

// Passed as an argument, not as the format, so a percent sign in the message is printed as it
// stands.
void QuillLog::Info(const std::string& message) { Log(kLogInfo, "%s", message.c_str()); }

// The levels are single bits, not a running count; a combination such as 3 falls to the default.
const char* QuillLog::LevelPrefix(int level) {
  switch (level) {
    case 1:
      return "[TRACE] ";
    case 2:
      return "[DEBUG] ";
    case 4:
      return "[INFO] ";
    case 8:
      return "[WARNING] ";
    case 16:
      return "[ERROR] ";
    case 32:
      return "[ALERT] ";
    default:
      return "[LOG] ";
  }
}
