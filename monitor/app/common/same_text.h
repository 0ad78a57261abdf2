// Case-blind equality of two texts, as the console compares what a person typed or chose.
#pragma once

#include <cwctype>
#include <string>

inline bool SameTextIgnoringCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}
