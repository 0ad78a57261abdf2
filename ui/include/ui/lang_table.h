#pragma once
// The language table "\skin\lang.json": every fixed text of the user interface passes through
// GetText, which answers its translation for the configured language, or the text itself.
// Texts the table lacks are collected and written back, for a translator to fill in.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <win/types.h>

class LangTable {
 public:
  static std::wstring GetText(const wchar_t* source);
  static std::wstring GetLanguage();

  // How a file that does not parse is reported: (text, caption). A message box by default.
  using Alert = void (*)(const std::wstring& text, const std::wstring& caption);
  static void SetAlert(Alert alert);
  // Back to the state at program start (tests run several starts in one process).
  static void ResetForTest();

 private:
  using Translations = std::vector<std::pair<std::wstring, std::wstring>>;
  static void Load();
  static std::wstring Lookup(const wchar_t* source);
  static void Save();

  static std::map<std::wstring, Translations> s_table;
  static std::wstring s_language;
  static LONGLONG s_lastStoreTime;
  static bool s_notLoaded;
};

// The configured language code, "chs" when none is set.
std::wstring ReadConfiguredLanguage();

// The whole file plus a terminating zero byte; empty when it cannot be read or holds nothing.
std::vector<char> ReadWholeFile(const std::wstring& path);
bool WriteWholeFile(const std::wstring& path, const char* bytes, std::size_t count);
