#pragma once
// Geometric paths: figures of lines and elliptic arcs, replayed onto Cairo when drawn.
#include <vector>

#include <gdiplus/base.h>

typedef struct _cairo cairo_t;

namespace Gdiplus {

// An affine transform; the toolkit only ever translates.
class Matrix : public GdiplusBase {
 public:
  Matrix() = default;
  Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : m_m{m11, m12, m21, m22, dx, dy} {}
  Status Translate(REAL dx, REAL dy);
  PointF Apply(PointF p) const;
  const REAL* Elements() const { return m_m; }

 private:
  REAL m_m[6] = {1, 0, 0, 1, 0, 0};
};

class GraphicsPath : public GdiplusBase {
 public:
  explicit GraphicsPath(FillMode mode = FillModeAlternate) : m_fillMode(mode) {}
  GraphicsPath* Clone() const;

  Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
  Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
  Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle);
  Status AddRectangle(const RectF& rect);
  Status StartFigure();
  Status CloseFigure();
  Status Transform(const Matrix* matrix);
  Status GetBounds(RectF* bounds) const;
  FillMode GetFillMode() const { return m_fillMode; }

  // Puts the path, in its transform, onto the context as Cairo's current path.
  void Replay(cairo_t* cr) const;

 private:
  enum class Op { Line, Arc, Close, Start };
  struct Segment {
    Op op;
    REAL a, b, c, d, start, sweep;
  };
  std::vector<Segment> m_segments;
  Matrix m_transform;
  FillMode m_fillMode;
};

}  // namespace Gdiplus
