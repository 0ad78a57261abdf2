/*
 * Measures and draws GDI text with Pango and cairo. Both entry points read the DC's text state
 * first and fail if there is none, then turn its LOGFONTW into a FontSpec whose size is an em size
 * in pixels. GetTextExtentPoint32W passes that to the active measurer, while DrawTextW shapes a
 * layout itself and paints it straight onto the DC's pixels.
 */
#include <gdiplus/gdi_text.h>

#include <cairo.h>
#include <pango/pangocairo.h>
#include <win/gdi_object.h>

#include <cmath>
#include <cwchar>
#include <string_view>

#include <gdiplus/text_measurer.h>

#include "text_engine.h"

namespace Gdiplus {

// A negative height is the em size; a positive one the cell height, which the face's line
// height relates to the em size.
FontSpec FontSpecFromLogFont(const LOGFONTW& lf) {
  FontSpec spec;
  // A face name may fill the whole array with no terminator, so the scan stops at LF_FACESIZE.
  spec.family.assign(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE));
  if (lf.lfWeight >= 600) spec.style |= FontStyleBold;
  if (lf.lfItalic) spec.style |= FontStyleItalic;
  if (lf.lfUnderline) spec.style |= FontStyleUnderline;
  if (lf.lfHeight < 0) {
    spec.pixelSize = static_cast<REAL>(-lf.lfHeight);
  } else if (lf.lfHeight > 0) {
    // Line height grows in step with em size, so one probe at 100 pixels gives the ratio. With
    // lfHeight 24 and a probe line of 120, the em size is 24 * 100 / 120 = 20. A probe with no
    // height falls back to lfHeight and avoids dividing by zero.
    FontSpec probe = spec;
    probe.pixelSize = 100;
    REAL line = detail::PangoMeasurer().Measure(probe, L"A").height;
    spec.pixelSize = line > 0 ? lf.lfHeight * 100 / line : static_cast<REAL>(lf.lfHeight);
  }
  return spec;
}

}  // namespace Gdiplus

namespace {

std::wstring_view TextOf(LPCWSTR text, int count) {
  if (!text) return {};
  return std::wstring_view(text, count < 0 ? std::wcslen(text) : static_cast<std::size_t>(count));
}

void SetColorRef(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

}  // namespace

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  win::DcTextState state;
  if (!size || !win::GetDcTextState(dc, &state)) return FALSE;
  Gdiplus::TextExtent e =
      Gdiplus::ActiveTextMeasurer().Measure(Gdiplus::FontSpecFromLogFont(state.font), TextOf(text, count));
  size->cx = static_cast<LONG>(std::lround(e.width));
  size->cy = static_cast<LONG>(std::lround(e.height));
  return TRUE;
}

int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  win::DcTextState state;
  win::PixelBuffer pixels;
  if (!rect || !win::GetDcTextState(dc, &state)) return 0;
  std::wstring_view body = TextOf(text, count);
  const int boxW = rect->right - rect->left, boxH = rect->bottom - rect->top;
  Gdiplus::detail::LayoutShape shape;
  // Otherwise the layout gets no width of its own, and lines break just where the text does.
  if (!(format & DT_SINGLELINE) && (format & DT_WORDBREAK) && boxW > 0) {
    shape.width = boxW * PANGO_SCALE;
    shape.wrap = PANGO_WRAP_WORD_CHAR;
  }
  shape.singleParagraph = (format & DT_SINGLELINE) != 0;
  PangoLayout* layout = Gdiplus::detail::ShapedLayout(Gdiplus::FontSpecFromLogFont(state.font), body, shape);
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  const double tw = static_cast<double>(logical.width) / PANGO_SCALE,
               th = static_cast<double>(logical.height) / PANGO_SCALE;
  const int height = static_cast<int>(std::lround(th));
  // Returns before the pixels are asked for, so measuring needs no drawable DC. The width rounds
  // up so the text still fits when the caller passes this rectangle back to draw.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + static_cast<LONG>(std::ceil(tw));
    rect->bottom = rect->top + height;
    g_object_unref(layout);
    return height;
  }
  // The layout is already held here, so this exit must release it as well.
  if (!win::GetDcPixels(dc, &pixels) || pixels.stride <= 0) {
    g_object_unref(layout);
    return 0;
  }
  double x = rect->left, y = rect->top;
  // A box 100 wide and text 40 wide give a shift of 30 when centred and 60 when right-aligned.
  if (format & DT_CENTER)
    x += (boxW - tw) / 2;
  else if (format & DT_RIGHT)
    x += boxW - tw;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y += (boxH - th) / 2;
    else if (format & DT_BOTTOM)
      y += boxH - th;
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels.bits, CAIRO_FORMAT_ARGB32, pixels.width,
                                                                 pixels.height, static_cast<int>(pixels.stride));
  cairo_t* cr = cairo_create(surface);
  std::vector<RECT> clip;
  if (win::GetDcClipRects(dc, &clip)) {
    // The rectangles gather in one path and form one clip; clipping to each in turn would leave
    // just their intersection.
    for (const RECT& r : clip) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
  }
  if (!(format & DT_NOCLIP)) {
    cairo_rectangle(cr, rect->left, rect->top, boxW, boxH);
    cairo_clip(cr);
  }
  if (state.bkMode == OPAQUE) {
    SetColorRef(cr, state.bkColor);
    cairo_rectangle(cr, std::floor(x), std::floor(y), std::ceil(tw), height);
    cairo_fill(cr);
  }
  SetColorRef(cr, state.textColor);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  g_object_unref(layout);
  return height;
}
