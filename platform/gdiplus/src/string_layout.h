#pragma once
// A string placed in a layout rectangle by a string format: wrapping, trimming, alignment
// and the whole-line limit, shared by drawing and measuring.
#include <string_view>

#include <gdiplus/font.h>
#include <gdiplus/string_format.h>

typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace Gdiplus::detail {

class StringLayout {
 public:
  StringLayout(std::wstring_view text, const FontSpec& font, const RectF& rect, const StringFormat& format);
  ~StringLayout();
  StringLayout(const StringLayout&) = delete;
  StringLayout& operator=(const StringLayout&) = delete;

  // The box the shown lines cover, in the rectangle's coordinates.
  RectF Bounds() const;
  int Lines() const { return m_lines; }
  void Draw(cairo_t* cr) const;

 private:
  PangoLayout* m_layout = nullptr;
  RectF m_rect;
  RectF m_box;  // logical box of the shown lines relative to the layout's origin
  REAL m_offsetX = 0, m_offsetY = 0;
  int m_lines = 0;
};

// Drops the trailing spaces a format does not measure.
std::wstring_view MeasuredPart(std::wstring_view text, const StringFormat& format);

}  // namespace Gdiplus::detail
