/*
 * Lays out a string in a rectangle with Pango and fixes its position for measuring and drawing.
 * ShapeFor turns the rectangle and format into layout limits; the constructor then walks the
 * lines, counts those to keep, joins their boxes and works out the alignment offsets. Bounds and
 * Draw both use these results, so they agree with each other.
 */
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

// The layout's shape for the rectangle and the format.
LayoutShape ShapeFor(const RectF& rect, const StringFormat& format) {
  const int flags = format.GetFormatFlags();
  const bool limitedWidth = rect.Width > 0;
  const bool wraps = limitedWidth && !(flags & StringFormatFlagsNoWrap);
  const bool ellipsis = limitedWidth && Ellipsis(format.GetTrimming());
  LayoutShape shape;
  // Pango can align only inside a width. Without one, the constructor shifts the text itself.
  if (wraps || ellipsis) {
    shape.width = static_cast<int>(rect.Width * PANGO_SCALE);
    shape.alignment = PangoAlign(format.GetAlignment());
  }
  if (wraps) shape.wrap = PANGO_WRAP_WORD_CHAR;
  if (ellipsis) {
    shape.ellipsize = PANGO_ELLIPSIZE_END;
    // With a height, Pango wraps onto the lines that fit and puts the ellipsis on the last of
    // them.
    if (wraps && rect.Height > 0) shape.height = static_cast<int>(rect.Height * PANGO_SCALE);
  }
  return shape;
}

}  // namespace

std::wstring_view MeasuredPart(std::wstring_view text, const StringFormat& format) {
  if (format.GetFormatFlags() & StringFormatFlagsMeasureTrailingSpaces) return text;
  // Trims spaces alone, not tabs or line breaks: "ab  " becomes "ab", and a string of spaces
  // becomes empty.
  std::size_t end = text.find_last_not_of(L' ');
  return end == std::wstring_view::npos ? std::wstring_view() : text.substr(0, end + 1);
}

StringLayout::StringLayout(std::wstring_view text, const FontSpec& font, const RectF& rect, const StringFormat& format)
    : m_rect(rect) {
  const LayoutShape shape = ShapeFor(rect, format);
  m_layout = ShapedLayout(font, MeasuredPart(text, format), shape);
  const int flags = format.GetFormatFlags();

  // Lines past the rectangle's height are left out under the whole-line limit.
  const bool lineLimit = (flags & StringFormatFlagsLineLimit) && rect.Height > 0;
  PangoLayoutIter* it = pango_layout_get_iter(m_layout);
  bool first = true;
  // Pango gives even an empty text one line, so the body can run before the first test.
  do {
    PangoRectangle line;
    pango_layout_iter_get_line_extents(it, nullptr, &line);
    RectF r(static_cast<REAL>(line.x) / PANGO_SCALE, static_cast<REAL>(line.y) / PANGO_SCALE,
            static_cast<REAL>(line.width) / PANGO_SCALE, static_cast<REAL>(line.height) / PANGO_SCALE);
    if (lineLimit && r.GetBottom() > rect.Height + 0.01f) break;
    if (first) {
      m_box = r;
      first = false;
    } else {
      // Lines may start at different x when centred or right-aligned, so the box widens on both
      // sides.
      REAL left = std::min(m_box.X, r.X), right = std::max(m_box.GetRight(), r.GetRight());
      m_box = RectF(left, m_box.Y, right - left, r.GetBottom() - m_box.Y);
    }
    ++m_lines;
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);

  // A layout without a width of its own is placed in the rectangle by hand.
  if (rect.Width > 0 && shape.width < 0) m_offsetX = (rect.Width - m_box.Width) * AlignFactor(format.GetAlignment());
  // The offset goes negative for text taller than the rectangle: height 20 and a box of 30 give -5
  // when centred, so it sticks out equally at both ends.
  if (rect.Height > 0) m_offsetY = (rect.Height - m_box.Height) * AlignFactor(format.GetLineAlignment());
}

StringLayout::~StringLayout() { g_object_unref(m_layout); }

RectF StringLayout::Bounds() const {
  return RectF(m_rect.X + m_offsetX + m_box.X, m_rect.Y + m_offsetY + m_box.Y, m_box.Width, m_box.Height);
}

void StringLayout::Draw(cairo_t* cr) const {
  PangoLayoutIter* it = pango_layout_get_iter(m_layout);
  // Stops after the lines the constructor kept, so those past the limit are not drawn.
  for (int i = 0; i < m_lines; ++i) {
    PangoRectangle line;
    pango_layout_iter_get_line_extents(it, nullptr, &line);
    // Pango draws a line from its baseline, not its top, so y comes from the iterator's baseline,
    // measured from the layout's top.
    double baseline = static_cast<double>(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
    cairo_move_to(cr, m_rect.X + m_offsetX + static_cast<double>(line.x) / PANGO_SCALE,
                  m_rect.Y + m_offsetY + baseline);
    pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
    if (!pango_layout_iter_next_line(it)) break;
  }
  pango_layout_iter_free(it);
}

}  // namespace Gdiplus::detail
