#pragma once
#include <string_view>

typedef struct _FcConfig FcConfig;

namespace Gdiplus::detail {

// The system's fontconfig setup plus our face-name rules, built once: begun by PrepareFontConfig
// on a thread of its own (reading the system's setup takes milliseconds), else by the first ask.
void PrepareFontConfig();
FcConfig* FontConfig();

// True when the face that fontconfig picks for the name is the face the name asks for
// (after our rules), false when fontconfig falls back to some other face.
bool FamilyIsInstalled(std::wstring_view name);

}  // namespace Gdiplus::detail
