#include "string_layout.h"

#include <pango/pangocairo.h>

#include "text_engine.h"

namespace Gdiplus::detail {
namespace {

REAL AlignFactor(StringAlignment a) {
  return a == StringAlignmentCenter ? 0.5f : a == StringAlignmentFar ? 1.0f : 0.0f;
}

PangoAlignment PangoAlign(StringAlignment a) {
  return a == StringAlignmentCenter ? PANGO_ALIGN_CENTER
         : a == StringAlignmentFar  ? PANGO_ALIGN_RIGHT
                                    : PANGO_ALIGN_LEFT;
}

bool Ellipsis(StringTrimming t) { return t == StringTrimmingEllipsisCharacter || t == StringTrimmingEllipsisWord; }

}  // namespace

std::wstring_view MeasuredPart(std::wstring_view text, const StringFormat& format) {
  if (format.GetFormatFlags() & StringFormatFlagsMeasureTrailingSpaces) return text;
  std::size_t end = text.find_last_not_of(L' ');
  return end == std::wstring_view::npos ? std::wstring_view() : text.substr(0, end + 1);
}

StringLayout::StringLayout(std::wstring_view text, const FontSpec& font, const RectF& rect, const StringFormat& format)
    : layout_(NewLayout(font, MeasuredPart(text, format))), rect_(rect) {
  const int flags = format.GetFormatFlags();
  const bool limitedWidth = rect.Width > 0;
  const bool wraps = limitedWidth && !(flags & StringFormatFlagsNoWrap);
  const bool ellipsis = limitedWidth && Ellipsis(format.GetTrimming());
  if (wraps || ellipsis) {
    pango_layout_set_width(layout_, static_cast<int>(rect.Width * PANGO_SCALE));
    pango_layout_set_alignment(layout_, PangoAlign(format.GetAlignment()));
  }
  if (wraps) pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
  if (ellipsis) {
    pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
    if (wraps && rect.Height > 0) pango_layout_set_height(layout_, static_cast<int>(rect.Height * PANGO_SCALE));
  }

  // Lines past the rectangle's height are left out under the whole-line limit.
  const bool lineLimit = (flags & StringFormatFlagsLineLimit) && rect.Height > 0;
  PangoLayoutIter* it = pango_layout_get_iter(layout_);
  bool first = true;
  do {
    PangoRectangle line;
    pango_layout_iter_get_line_extents(it, nullptr, &line);
    RectF r(static_cast<REAL>(line.x) / PANGO_SCALE, static_cast<REAL>(line.y) / PANGO_SCALE,
            static_cast<REAL>(line.width) / PANGO_SCALE, static_cast<REAL>(line.height) / PANGO_SCALE);
    if (lineLimit && r.GetBottom() > rect.Height + 0.01f) break;
    if (first) {
      box_ = r;
      first = false;
    } else {
      REAL left = std::min(box_.X, r.X), right = std::max(box_.GetRight(), r.GetRight());
      box_ = RectF(left, box_.Y, right - left, r.GetBottom() - box_.Y);
    }
    ++lines_;
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);

  if (limitedWidth && !(wraps || ellipsis)) offsetX_ = (rect.Width - box_.Width) * AlignFactor(format.GetAlignment());
  if (rect.Height > 0) offsetY_ = (rect.Height - box_.Height) * AlignFactor(format.GetLineAlignment());
}

StringLayout::~StringLayout() { g_object_unref(layout_); }

RectF StringLayout::Bounds() const {
  return RectF(rect_.X + offsetX_ + box_.X, rect_.Y + offsetY_ + box_.Y, box_.Width, box_.Height);
}

void StringLayout::Draw(cairo_t* cr) const {
  PangoLayoutIter* it = pango_layout_get_iter(layout_);
  for (int i = 0; i < lines_; ++i) {
    PangoRectangle line;
    pango_layout_iter_get_line_extents(it, nullptr, &line);
    double baseline = static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
    cairo_move_to(cr, rect_.X + offsetX_ + static_cast<double>(line.x) / PANGO_SCALE, rect_.Y + offsetY_ + baseline);
    pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
    if (!pango_layout_iter_next_line(it)) break;
  }
  pango_layout_iter_free(it);
}

}  // namespace Gdiplus::detail
