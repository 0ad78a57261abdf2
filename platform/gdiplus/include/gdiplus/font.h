#pragma once
// Font families and fonts. Face names go through the program's fontconfig rules, so the
// Windows face names the toolkit asks for resolve to an installed CJK face.
#include <string>

#include <gdiplus/base.h>

namespace Gdiplus {

// What text is measured and drawn with: a face name, the em size in pixels and the style bits.
struct FontSpec {
  std::wstring family;
  REAL pixelSize = 12;
  int style = FontStyleRegular;
};

class FontFamily : public GdiplusBase {
 public:
  // Status FontFamilyNotFound when no installed face answers to the name.
  explicit FontFamily(const wchar_t* name);
  static const FontFamily* GenericSansSerif();
  Status GetLastStatus() const { return m_status; }
  bool IsAvailable() const { return m_status == Ok; }
  const std::wstring& Name() const { return m_name; }

 private:
  FontFamily();
  std::wstring m_name;
  Status m_status = Ok;
};

class Font : public GdiplusBase {
 public:
  Font(const FontFamily* family, REAL emSize, int style = FontStyleRegular, Unit unit = UnitPoint);
  Font(const wchar_t* familyName, REAL emSize, int style = FontStyleRegular, Unit unit = UnitPoint);
  Status GetLastStatus() const { return m_status; }
  REAL GetSize() const { return m_size; }
  int GetStyle() const { return m_spec.style; }
  Unit GetUnit() const { return m_unit; }
  const FontSpec& Spec() const { return m_spec; }

 private:
  void Init(const FontFamily* family, REAL emSize, int style, Unit unit);
  FontSpec m_spec;
  REAL m_size = 0;
  Unit m_unit = UnitPoint;
  Status m_status = Ok;
};

}  // namespace Gdiplus
