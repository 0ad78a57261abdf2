/*
 * Does set arithmetic on areas stored as lists of rectangles that do not overlap. Subtraction is
 * the base: SubtractRect cuts one rectangle by another, Subtract repeats that for each rectangle
 * of the other region, and Unite and Xor are built from it so that their results stay disjoint.
 * Results are new regions; Offset alone changes its object in place. Pieces that touch are not
 * merged.
 */
#include "region.h"

#include <win/gdi.h>

#include <algorithm>
#include <cmath>

namespace win::detail {
namespace {

// The parts of a that lie outside b: at most four bands around their overlap.
void SubtractRect(const RECT& a, const RECT& b, std::vector<RECT>* out) {
  RECT overlap;
  if (!IntersectRect(&overlap, &a, &b)) {
    out->push_back(a);
    return;
  }
  // The upper and lower bands take the full width and the side bands only the overlap's rows, so
  // no pixel is listed twice. Cutting {4,4,6,6} from {0,0,10,10} leaves 40 + 40 + 8 + 8 = 96
  // pixels.
  if (a.top < overlap.top) out->push_back(RECT{a.left, a.top, a.right, overlap.top});
  if (overlap.bottom < a.bottom) out->push_back(RECT{a.left, overlap.bottom, a.right, a.bottom});
  if (a.left < overlap.left) out->push_back(RECT{a.left, overlap.top, overlap.left, overlap.bottom});
  if (overlap.right < a.right) out->push_back(RECT{overlap.right, overlap.top, a.right, overlap.bottom});
}

}  // namespace

Region::Region(const RECT& rc) {
  if (!IsRectEmpty(&rc)) m_rects.push_back(rc);
}

Region Region::RoundRect(const RECT& rc, int ellipseWidth, int ellipseHeight) {
  Region out;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  const int ew = std::clamp(ellipseWidth, 0, w), eh = std::clamp(ellipseHeight, 0, h);
  if (w <= 0 || h <= 0) return out;
  if (ew < 2 || eh < 2) return Region(rc);
  // One band per pixel row inside the corner arcs, then the straight middle.
  const double rx = ew / 2.0, ry = eh / 2.0;
  const int cornerRows = static_cast<int>(std::ceil(ry));
  // How far a row is cut in at each side, measured at the row's middle. For an 8 by 8 ellipse, row
  // 0 has dy = 3.5 and dx = 1.94, so the inset is 2; rows 1 to 3 give 1, 0 and 0.
  auto inset = [&](int row) {
    const double dy = ry - (row + 0.5);
    if (dy <= 0) return 0;
    const double dx = rx * std::sqrt(std::max(0.0, 1.0 - (dy * dy) / (ry * ry)));
    return static_cast<int>(std::lround(rx - dx));
  };
  for (int row = 0; row < cornerRows && row < h / 2; ++row) {
    const int in = inset(row);
    out.m_rects.push_back(RECT{rc.left + in, rc.top + row, rc.right - in, rc.top + row + 1});
  }
  // The h / 2 limit keeps the upper and lower arcs apart: a height of 5 with three corner rows
  // uses two above, two below and one middle row.
  const int middleTop = std::min(cornerRows, h / 2), middleBottom = h - middleTop;
  if (middleBottom > middleTop)
    out.m_rects.push_back(RECT{rc.left, rc.top + middleTop, rc.right, rc.top + middleBottom});
  // Counts down, so that the mirrored rows are added from top to bottom.
  for (int row = middleTop - 1; row >= 0; --row) {
    const int in = inset(row);
    out.m_rects.push_back(RECT{rc.left + in, rc.bottom - row - 1, rc.right - in, rc.bottom - row});
  }
  // On a narrow shape the two insets can meet: a width of 2 with an inset of 1 leaves an empty
  // row.
  std::erase_if(out.m_rects, [](const RECT& r) { return IsRectEmpty(&r); });
  return out;
}

RECT Region::Bounds() const {
  RECT box{};
  // UnionRect passes over an empty rectangle, so the zero box does not pull the result to the
  // origin. An empty region returns that zero box.
  for (const RECT& r : m_rects) UnionRect(&box, &box, &r);
  return box;
}

bool Region::Contains(int x, int y) const {
  // PtInRect leaves out the right and bottom edges, so touching rectangles do not share a point.
  return std::any_of(m_rects.begin(), m_rects.end(), [&](const RECT& r) { return PtInRect(&r, POINT{x, y}); });
}

int Region::Kind() const {
  if (m_rects.empty()) return NULLREGION;
  return m_rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

Region Region::Intersect(const Region& other) const {
  Region out;
  for (const RECT& a : m_rects)
    for (const RECT& b : other.m_rects) {
      RECT r;
      if (IntersectRect(&r, &a, &b)) out.m_rects.push_back(r);
    }
  return out;
}

Region Region::Subtract(const Region& other) const {
  // Each rectangle of the other region cuts what the earlier ones left.
  std::vector<RECT> pieces = m_rects;
  for (const RECT& b : other.m_rects) {
    std::vector<RECT> next;
    for (const RECT& a : pieces) SubtractRect(a, b, &next);
    pieces.swap(next);
  }
  Region out;
  out.m_rects = std::move(pieces);
  return out;
}

Region Region::Unite(const Region& other) const {
  Region out = *this;
  // Only the part not already covered is appended, which keeps the list disjoint.
  const Region extra = other.Subtract(*this);
  out.m_rects.insert(out.m_rects.end(), extra.m_rects.begin(), extra.m_rects.end());
  return out;
}

Region Region::Xor(const Region& other) const { return Subtract(other).Unite(other.Subtract(*this)); }

void Region::Offset(int dx, int dy) {
  for (RECT& r : m_rects) OffsetRect(&r, dx, dy);
}

}  // namespace win::detail
