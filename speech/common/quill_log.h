// The daily file log of the speech and playback libraries: one line per call,
// the file named by a base path and the date, opened and closed for each line.
#ifndef SPEECH_QUILL_LOG_H
#define SPEECH_QUILL_LOG_H

#include <string>

// The level both libraries write at.
constexpr int kLogInfo = 4;

class QuillLog {
 public:
  virtual ~QuillLog() = default;

  // path is folder/name.extension; the folder is created when missing.
  void SetLogPath(const std::string& path);
  void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // One ready-made message at kLogInfo.
  void Info(const std::string& message);
  static const char* LevelPrefix(int level);

  const std::string& BasePath() const { return m_basePath; }

 private:
  std::string m_basePath;  // the file's full path without date and extension
};

#endif
