// The text-to-speech engine: one per process, behind the library's exports.
// It drives the speech SDK libraries it loads from the current folder and
// writes what they deliver as a 16 kHz, 16-bit mono WAV file.
#ifndef SPEECH_VOCANE_AUDIO_H
#define SPEECH_VOCANE_AUDIO_H

#include <map>
#include <optional>
#include <string>

#include "../common/quill_log.h"
#include "vocane_settings.h"

extern QuillLog g_vocaneLog;

// The engine's own error codes.
enum VocaneError {
  kVocaneFailed = -1,
  kVocaneDirFailed = -2,
  kVocaneBadPath = -3,
  kVocaneBadExtension = -5,
  kVocaneTextTooLong = -6,
  kVocaneNoLibrary = -7,
  kVocaneNoError = -99,  // at creation; has no text
};

class CVocaneAudio {
 public:
  explicit CVocaneAudio(VocaneSettings settings);

  bool LoadLibraries();
  bool RunMode(const std::string& text, const std::string& destination, int mode);
  bool Synthesize();
  bool ReplaceTarget(const std::string& work_file, const std::string& destination);
  void FillErrorTable();
  // Ends the SDK use of the last mode (logout or finalisation).
  void EndSdkUse();

  void SetSoundType(int type) { m_soundType = type; }
  void SetVolume(int volume) { m_volume = volume; }
  // The last error with its text (GBK); nothing when the code has no text.
  std::optional<std::pair<int, std::string>> LastError() const;

 private:
  template <class Fn>
  Fn SdkFunction(const char* name);
  bool StartSdk(bool& started, int result);
  bool Fail(int code, const std::string& message);

  std::string m_params;
  std::string m_text;
  std::string m_destination;
  int m_soundType = 0;
  int m_volume = 10;
  int m_lastError = kVocaneNoError;
  void* m_oldLibrary = nullptr;
  void* m_newLibrary = nullptr;
  std::optional<int> m_lastMode;
  bool m_oldInitialised = false;
  bool m_newLoggedIn = false;
  std::map<int, std::string> m_errorTable;
  VocaneSettings m_settings;
};

#endif
