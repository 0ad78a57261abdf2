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
  explicit SolidBrush(const Color& color) : m_color(color) {}
  Color GetColor() const { return m_color; }
  void Apply(cairo_t* cr) const override;

 private:
  Color m_color;
};

class LinearGradientBrush : public Brush {
 public:
  LinearGradientBrush(const RectF& rect, const Color& first, const Color& last, LinearGradientMode mode);
  Status SetWrapMode(WrapMode mode);
  void Apply(cairo_t* cr) const override;

 private:
  RectF m_rect;
  Color m_first, m_last;
  LinearGradientMode m_mode;
  WrapMode m_wrap = WrapModeTile;
};

class Pen : public GdiplusBase {
 public:
  Pen(const Color& color, REAL width = 1.0f) : m_color(color), m_width(width) {}
  Color GetColor() const { return m_color; }
  REAL GetWidth() const { return m_width; }

 private:
  Color m_color;
  REAL m_width;
};

// Makes a straight ARGB colour the context's source.
void SetSourceColor(cairo_t* cr, const Color& color);

}  // namespace Gdiplus
