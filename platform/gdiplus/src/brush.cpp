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

void SolidBrush::Apply(cairo_t* cr) const { SetSourceColor(cr, color_); }

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& first, const Color& last,
                                         LinearGradientMode mode)
    : rect_(rect), first_(first), last_(last), mode_(mode) {}

Status LinearGradientBrush::SetWrapMode(WrapMode mode) {
  wrap_ = mode;
  return Ok;
}

void LinearGradientBrush::Apply(cairo_t* cr) const {
  bool vertical = mode_ == LinearGradientModeVertical;
  cairo_pattern_t* pattern = cairo_pattern_create_linear(rect_.X, rect_.Y, vertical ? rect_.X : rect_.GetRight(),
                                                         vertical ? rect_.GetBottom() : rect_.Y);
  AddStop(pattern, 0, first_);
  AddStop(pattern, 1, last_);
  cairo_pattern_set_extend(pattern, wrap_ == WrapModeClamp  ? CAIRO_EXTEND_PAD
                                    : wrap_ == WrapModeTile ? CAIRO_EXTEND_REPEAT
                                                            : CAIRO_EXTEND_REFLECT);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

}  // namespace Gdiplus
