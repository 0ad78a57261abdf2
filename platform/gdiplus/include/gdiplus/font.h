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
  Status GetLastStatus() const { return status_; }
  bool IsAvailable() const { return status_ == Ok; }
  const std::wstring& Name() const { return name_; }

 private:
  FontFamily();
  std::wstring name_;
  Status status_ = Ok;
};

class Font : public GdiplusBase {
 public:
  Font(const FontFamily* family, REAL emSize, int style = FontStyleRegular, Unit unit = UnitPoint);
  Font(const wchar_t* familyName, REAL emSize, int style = FontStyleRegular, Unit unit = UnitPoint);
  Status GetLastStatus() const { return status_; }
  REAL GetSize() const { return size_; }
  int GetStyle() const { return spec_.style; }
  Unit GetUnit() const { return unit_; }
  const FontSpec& Spec() const { return spec_; }

 private:
  void Init(const FontFamily* family, REAL emSize, int style, Unit unit);
  FontSpec spec_;
  REAL size_ = 0;
  Unit unit_ = UnitPoint;
  Status status_ = Ok;
};

}  // namespace Gdiplus
