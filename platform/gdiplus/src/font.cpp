/*
 * Resolves a requested face, size and unit into the FontSpec that text is drawn with, recording
 * failures as a status.
 */
#include <gdiplus/font.h>

#include "font_config.h"

namespace Gdiplus {
namespace {

// 12 points become 16 pixels at 96 dots per inch.
constexpr REAL kPixelsPerPoint = 96.0f / 72.0f;

}  // namespace

FontFamily::FontFamily(const wchar_t* name) : m_name(name ? name : L"") {
  if (!detail::FamilyIsInstalled(m_name)) m_status = FontFamilyNotFound;
}

FontFamily::FontFamily() : m_name(L"sans-serif") {}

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
  m_size = emSize;
  m_unit = unit;
  if (!family || emSize <= 0) {
    // The spec keeps its defaults here: an empty family at 12 pixels.
    m_status = InvalidParameter;
    return;
  }
  // Does not return: the spec is still filled in with the requested name.
  if (family->GetLastStatus() != Ok) m_status = FontFamilyNotFound;
  m_spec.family = family->Name();
  m_spec.pixelSize = unit == UnitPoint ? emSize * kPixelsPerPoint : emSize;
  m_spec.style = style;
}

}  // namespace Gdiplus
