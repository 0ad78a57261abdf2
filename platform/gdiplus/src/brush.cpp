/*
 * Turns brushes into Cairo sources. Colour bytes are scaled from 0..255 to the 0..1 that Cairo
 * expects, with alpha passed straight, since Cairo multiplies it in itself.
 */
#include <gdiplus/brush.h>

#include <cairo.h>

namespace Gdiplus {
namespace {

void AddStop(cairo_pattern_t* pattern, double offset, const Color& c) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0,
                                    c.GetA() / 255.0);
}

}  // namespace

void SetSourceColor(cairo_t* cr, const Color& c) {
  cairo_set_source_rgba(cr, c.GetR() / 255.0, c.GetG() / 255.0, c.GetB() / 255.0, c.GetA() / 255.0);
}

void SolidBrush::Apply(cairo_t* cr) const { SetSourceColor(cr, m_color); }

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& first, const Color& last,
                                         LinearGradientMode mode)
    : m_rect(rect), m_first(first), m_last(last), m_mode(mode) {}

Status LinearGradientBrush::SetWrapMode(WrapMode mode) {
  m_wrap = mode;
  return Ok;
}

void LinearGradientBrush::Apply(cairo_t* cr) const {
  bool vertical = m_mode == LinearGradientModeVertical;
  // The axis runs along one edge only: a horizontal gradient with X 10 and Width 20 goes from 10
  // to 30 at constant Y.
  cairo_pattern_t* pattern = cairo_pattern_create_linear(m_rect.X, m_rect.Y, vertical ? m_rect.X : m_rect.GetRight(),
                                                         vertical ? m_rect.GetBottom() : m_rect.Y);
  AddStop(pattern, 0, m_first);
  AddStop(pattern, 1, m_last);
  // The three flip modes all become reflection, because the colour changes along a single axis.
  cairo_pattern_set_extend(pattern, m_wrap == WrapModeClamp  ? CAIRO_EXTEND_PAD
                                    : m_wrap == WrapModeTile ? CAIRO_EXTEND_REPEAT
                                                             : CAIRO_EXTEND_REFLECT);
  cairo_set_source(cr, pattern);
  // The context holds its own reference by now; without this call each Apply would leak a pattern.
  cairo_pattern_destroy(pattern);
}

}  // namespace Gdiplus
