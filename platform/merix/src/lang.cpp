/*
 * Looks up a text in the INI file of the language named in the settings, falling back to the
 * caller's default.
 */
#include <cwchar>

#include <merix/config.h>
#include <merix/lang.h>
#include <merix/paths.h>
#include <win/path.h>

#include "config_file.h"

LPWSTR AfxGetLangString(LPCWSTR section, LPCWSTR key, LPWSTR out, int size, LPCWSTR defaultValue) {
  if (!out || size <= 0) return out;
  static auto* cache = new merix_internal::CachedIniFile;
  wchar_t code[32];
  AfxGetConfigString(L"config", L"language", code, 32, L"chs");
  std::wstring value = defaultValue ? defaultValue : L"";
  // A separator in the code could lead out of the language folder, so such a code gets the
  // default.
  if (section && key && !std::wcschr(code, L'/') && !std::wcschr(code, L'\\')) {
    const std::string path = PathToNative(AfxGetModulePath(L"language/") + code + L".ini");
    // The cache holds one path at a time; a changed language setting changes the path and forces a
    // new parse.
    if (auto text = cache->Current(path).Get(section, key)) value = *text;
  }
  const size_t n = std::min(value.size(), static_cast<size_t>(size - 1));
  std::wmemcpy(out, value.data(), n);
  out[n] = 0;
  return out;
}
