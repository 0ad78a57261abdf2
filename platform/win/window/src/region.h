// An area of device pixels as disjoint rectangles; enough for clips and window shapes.
#pragma once

#include <win/rect.h>

#include <vector>

namespace win::detail {

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& rc);
  static Region RoundRect(const RECT& rc, int ellipseWidth, int ellipseHeight);

  const std::vector<RECT>& Rects() const { return m_rects; }
  bool Empty() const { return m_rects.empty(); }
  RECT Bounds() const;
  bool Contains(int x, int y) const;
  int Kind() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION

  Region Intersect(const Region& other) const;
  Region Subtract(const Region& other) const;
  Region Unite(const Region& other) const;
  Region Xor(const Region& other) const;
  void Offset(int dx, int dy);

 private:
  std::vector<RECT> m_rects;
};

}  // namespace win::detail
