#include "font_config.h"

#include <fontconfig/fontconfig.h>

#include <strings.h>

#include <future>
#include <map>
#include <mutex>
#include <string>

#include "utf8.h"

// Generated at build time from fonts/tolvane-fonts.conf.
extern "C" const unsigned char kTolvaneFontRules[];

namespace Gdiplus::detail {

namespace {

FcConfig* LoadFontConfig() {
  FcConfig* c = FcInitLoadConfigAndFonts();
  FcConfigParseAndLoadFromMemory(c, reinterpret_cast<const FcChar8*>(kTolvaneFontRules), FcTrue);
  // Pango's font maps wait for fontconfig's default configuration, which a program would
  // otherwise load a second time, whole, before its first text: this one serves as it.
  FcConfigSetCurrent(c);
  return c;
}

// Begun once, by whoever asks first; a program's own start-up work goes on beside it.
const std::shared_future<FcConfig*>& Loading() {
  static const std::shared_future<FcConfig*> loading = std::async(std::launch::async, LoadFontConfig).share();
  return loading;
}

}  // namespace

void PrepareFontConfig() { Loading(); }

FcConfig* FontConfig() { return Loading().get(); }

namespace {

bool AskFontConfig(std::wstring_view name) {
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

}  // namespace

// Every font a window makes asks this (a list paints one per row): fontconfig's match costs about
// a tenth of a millisecond, and the configuration never changes while the process runs.
bool FamilyIsInstalled(std::wstring_view name) {
  if (name.empty()) return false;
  static std::mutex lock;
  static std::map<std::wstring, bool, std::less<>> answers;
  std::lock_guard hold(lock);
  auto known = answers.find(name);
  if (known == answers.end()) known = answers.emplace(std::wstring(name), AskFontConfig(name)).first;
  return known->second;
}

}  // namespace Gdiplus::detail
