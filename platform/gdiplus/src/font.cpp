#include <gdiplus/font.h>

#include "font_config.h"

namespace Gdiplus {
namespace {

constexpr REAL kPixelsPerPoint = 96.0f / 72.0f;

}  // namespace

FontFamily::FontFamily(const wchar_t* name) : name_(name ? name : L"") {
  if (!detail::FamilyIsInstalled(name_)) status_ = FontFamilyNotFound;
}

FontFamily::FontFamily() : name_(L"sans-serif") {}

// fontconfig always answers the generic name with some face.
const FontFamily* FontFamily::GenericSansSerif() {
  static const FontFamily sans;
  return &sans;
}

Font::Font(const FontFamily* family, REAL emSize, int style, Unit unit) { Init(family, emSize, style, unit); }

Font::Font(const wchar_t* familyName, REAL emSize, int style, Unit unit) {
  FontFamily family(familyName);
  Init(&family, emSize, style, unit);
}

void Font::Init(const FontFamily* family, REAL emSize, int style, Unit unit) {
  size_ = emSize;
  unit_ = unit;
  if (!family || emSize <= 0) {
    status_ = InvalidParameter;
    return;
  }
  if (family->GetLastStatus() != Ok) status_ = FontFamilyNotFound;
  spec_.family = family->Name();
  spec_.pixelSize = unit == UnitPoint ? emSize * kPixelsPerPoint : emSize;
  spec_.style = style;
}

}  // namespace Gdiplus
