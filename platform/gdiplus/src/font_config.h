#pragma once
#include <string_view>

typedef struct _FcConfig FcConfig;

namespace Gdiplus::detail {

// The system's fontconfig setup plus our face-name rules, built once.
FcConfig* FontConfig();

// True when the face that fontconfig picks for the name is the face the name asks for
// (after our rules), false when fontconfig falls back to some other face.
bool FamilyIsInstalled(std::wstring_view name);

}  // namespace Gdiplus::detail
