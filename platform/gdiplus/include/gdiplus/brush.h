#pragma once
// Brushes and pens: what a fill or an outline is painted with.
#include <gdiplus/base.h>

typedef struct _cairo cairo_t;

namespace Gdiplus {

class Brush : public GdiplusBase {
 public:
  virtual ~Brush() = default;
  // Makes this brush the context's source.
  virtual void Apply(cairo_t* cr) const = 0;
};

class SolidBrush : public Brush {
 public:
  explicit SolidBrush(const Color& color) : color_(color) {}
  Color GetColor() const { return color_; }
  void Apply(cairo_t* cr) const override;

 private:
  Color color_;
};

class LinearGradientBrush : public Brush {
 public:
  LinearGradientBrush(const RectF& rect, const Color& first, const Color& last, LinearGradientMode mode);
  Status SetWrapMode(WrapMode mode);
  void Apply(cairo_t* cr) const override;

 private:
  RectF rect_;
  Color first_, last_;
  LinearGradientMode mode_;
  WrapMode wrap_ = WrapModeTile;
};

class Pen : public GdiplusBase {
 public:
  Pen(const Color& color, REAL width = 1.0f) : color_(color), width_(width) {}
  Color GetColor() const { return color_; }
  REAL GetWidth() const { return width_; }

 private:
  Color color_;
  REAL width_;
};

// Makes a straight ARGB colour the context's source.
void SetSourceColor(cairo_t* cr, const Color& color);

}  // namespace Gdiplus
