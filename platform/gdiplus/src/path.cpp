/*
 * Records a path as a list of segments and turns it into a cairo path on demand. The Add methods
 * only append; Replay does the geometry, for GetBounds here and for the clipping, filling and
 * stroking in Graphics. Transform just updates one matrix for the whole path, so it also affects
 * segments added later.
 */
#include <gdiplus/path.h>

#include <cairo.h>

#include <cmath>
#include <numbers>

namespace Gdiplus {

// The offset passes through the existing matrix, so it applies before it: under a scale of 2,
// Translate(5, 0) moves points by 10.
Status Matrix::Translate(REAL dx, REAL dy) {
  m_m[4] += m_m[0] * dx + m_m[2] * dy;
  m_m[5] += m_m[1] * dx + m_m[3] * dy;
  return Ok;
}

PointF Matrix::Apply(PointF p) const {
  return {m_m[0] * p.X + m_m[2] * p.Y + m_m[4], m_m[1] * p.X + m_m[3] * p.Y + m_m[5]};
}

GraphicsPath* GraphicsPath::Clone() const {
  auto* copy = new GraphicsPath(*this);
  return copy;
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) {
  m_segments.push_back({Op::Line, x1, y1, x2, y2, 0, 0});
  return Ok;
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle) {
  // A zero radius would give Replay a scale that cannot be inverted, which puts the cairo context
  // into an error state.
  if (width <= 0 || height <= 0) return InvalidParameter;
  m_segments.push_back({Op::Arc, x, y, width, height, startAngle, sweepAngle});
  return Ok;
}

Status GraphicsPath::AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle) {
  return AddArc(rect.X, rect.Y, rect.Width, rect.Height, startAngle, sweepAngle);
}

Status GraphicsPath::AddRectangle(const RectF& rect) {
  StartFigure();
  AddLine(rect.X, rect.Y, rect.GetRight(), rect.Y);
  // Two lines make four sides: Replay joins the first line's end to this one's start, and closing
  // the figure adds the left side.
  AddLine(rect.GetRight(), rect.GetBottom(), rect.X, rect.GetBottom());
  return CloseFigure();
}

Status GraphicsPath::StartFigure() {
  m_segments.push_back({Op::Start, 0, 0, 0, 0, 0, 0});
  return Ok;
}

Status GraphicsPath::CloseFigure() {
  m_segments.push_back({Op::Close, 0, 0, 0, 0, 0, 0});
  return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix) {
  if (!matrix) return InvalidParameter;
  // Order matters: a held move of 10 followed by a scale of 2 becomes a move of 20. All products
  // are computed before m_transform is overwritten, as t points into it.
  const REAL* m = matrix->Elements();
  const REAL* t = m_transform.Elements();
  // The new transform applies `matrix` after the one already held.
  m_transform = Matrix(t[0] * m[0] + t[1] * m[2], t[0] * m[1] + t[1] * m[3], t[2] * m[0] + t[3] * m[2],
                       t[2] * m[1] + t[3] * m[3], t[4] * m[0] + t[5] * m[2] + m[4], t[4] * m[1] + t[5] * m[3] + m[5]);
  return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds) const {
  // Path extents do not depend on the surface, so one pixel is enough. An empty path gives a zero
  // rectangle.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  Replay(cr);
  double x1, y1, x2, y2;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  *bounds = RectF(static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2 - x1), static_cast<REAL>(y2 - y1));
  return Ok;
}

void GraphicsPath::Replay(cairo_t* cr) const {
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  const REAL* t = m_transform.Elements();
  cairo_matrix_t m;
  cairo_matrix_init(&m, t[0], t[1], t[2], t[3], t[4], t[5]);
  cairo_transform(cr, &m);
  cairo_new_path(cr);
  constexpr double kRadians = std::numbers::pi / 180.0;
  bool figureOpen = false;  // a closed figure is never extended: the next segment starts a new one
  for (const Segment& s : m_segments) {
    switch (s.op) {
      case Op::Line:
        if (figureOpen)
          cairo_line_to(cr, s.a, s.b);
        else
          cairo_move_to(cr, s.a, s.b);
        cairo_line_to(cr, s.c, s.d);
        figureOpen = true;
        break;
      case Op::Arc: {
        // Keeps cairo from drawing a line from the previous point to the arc. In an open figure
        // that joining line is wanted.
        if (!figureOpen) cairo_new_sub_path(cr);
        figureOpen = true;
        // An elliptic arc is a unit circle's arc under a scale; the scale is undone before stroking.
        cairo_matrix_t before;
        cairo_get_matrix(cr, &before);
        cairo_translate(cr, s.a + s.c / 2.0, s.b + s.d / 2.0);
        cairo_scale(cr, s.c / 2.0, s.d / 2.0);
        // Angles run clockwise, as y points down. In the box (10, 10, 20, 20), start 180 and sweep
        // 90 go from (10, 20) to (20, 10).
        double from = s.start * kRadians, to = (s.start + s.sweep) * kRadians;
        // cairo_arc raises an end angle below the start by full turns, so a negative sweep needs
        // the other call.
        if (s.sweep >= 0)
          cairo_arc(cr, 0, 0, 1, from, to);
        else
          cairo_arc_negative(cr, 0, 0, 1, from, to);
        cairo_set_matrix(cr, &before);
        break;
      }
      case Op::Close:
        if (figureOpen) cairo_close_path(cr);
        figureOpen = false;
        break;
      case Op::Start:
        figureOpen = false;
        break;
    }
  }
  // Points are transformed as they are added, so the path stays in place while a later stroke
  // keeps the caller's line width.
  cairo_set_matrix(cr, &saved);
}

}  // namespace Gdiplus
