#include "alert.h"

#include <win/unicode.h>

#include <cstdio>

// The window layer has no message box yet; until it has, the alert goes to standard error.
void ShowAlertBox(const std::wstring& text, const std::wstring& caption) {
  std::fprintf(stderr, "%s: %s\n", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
}
