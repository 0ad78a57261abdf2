#include "font_config.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>

#include "utf8.h"

// Generated at build time from fonts/tolvane-fonts.conf.
extern "C" const unsigned char kTolvaneFontRules[];

namespace Gdiplus::detail {

FcConfig* FontConfig() {
  static FcConfig* config = [] {
    FcConfig* c = FcInitLoadConfigAndFonts();
    FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(kTolvaneFontRules), FcTrue);
    return c;
  }();
  return config;
}

bool FamilyIsInstalled(std::wstring_view name) {
  if (name.empty()) return false;
  FcConfig* config = FontConfig();
  std::string utf8 = ToUtf8(name);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcChar8* wanted = nullptr;
  bool installed = false;
  FcResult result;
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &wanted) == FcResultMatch) {
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
      FcChar8* family = nullptr;
      for (int i = 0; !installed && FcPatternGetString(match, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        installed = strcasecmp(reinterpret_cast<const char*>(family), reinterpret_cast<const char*>(wanted)) == 0;
      FcPatternDestroy(match);
    }
  }
  FcPatternDestroy(pattern);
  return installed;
}

}  // namespace Gdiplus::detail
