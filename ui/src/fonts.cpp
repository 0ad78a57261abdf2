/*
 * Builds GDI and GDI+ fonts in the face that suits the configured language, which is read on first
 * use and cached until ResetUIFontLanguage clears it. The caller owns what either function
 * returns.
 */
#include <ui/fonts.h>

#include <cwchar>
#include <string>

#include <ui/lang_table.h>

namespace {

std::wstring g_fontLanguage;

const std::wstring& FontLanguage() {
  if (g_fontLanguage.empty()) g_fontLanguage = ReadConfiguredLanguage();
  return g_fontLanguage;
}

// The face of the language, or null for a language without one.
const wchar_t* FaceFor(const std::wstring& code) {
  if (code == L"chs") return L"SimSun";
  if (code == L"trk") return L"Segoe UI";
  return nullptr;
}

}  // namespace

void ResetUIFontLanguage() { g_fontLanguage.clear(); }

HFONT CreateUIGdiFont(int height) {
  LOGFONTW lf{};
  // The stock GUI font fills in the fields not set below, and its face stays for a language
  // without one.
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  if (const wchar_t* face = FaceFor(FontLanguage())) {
    std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
  }
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  return CreateFontIndirectW(&lf);
}

Gdiplus::Font* CreateUIFont(float pixelSize, bool bold) {
  const wchar_t* face = FaceFor(FontLanguage());
  const int style = bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular;
  if (face) {
    Gdiplus::FontFamily family(face);
    if (family.IsAvailable()) {
      Gdiplus::Font* font = new Gdiplus::Font(&family, pixelSize, style, Gdiplus::UnitPixel);
      // A font that failed to build is deleted and the generic sans serif takes its place.
      if (!font || font->GetLastStatus() == Gdiplus::Ok) return font;
      delete font;
    }
  }
  return new Gdiplus::Font(Gdiplus::FontFamily::GenericSansSerif(), pixelSize, style, Gdiplus::UnitPixel);
}
