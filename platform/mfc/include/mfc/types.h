// The framework's point, size and rectangle types over the Win32 structures.
#pragma once

#include <win/rect.h>

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x, int y) : POINT{x, y} {}
  CPoint(POINT pt) : POINT(pt) {}
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx, int cy) : SIZE{cx, cy} {}
};

// A Win32 rectangle whose right and bottom edges lie outside the area, so width is right minus
// left with nothing added.
class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& rc) : RECT(rc) {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  // An inverted rectangle counts as empty too: CRect(8, 0, 5, 4) has width -3.
  bool IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
  bool PtInRect(POINT pt) const { return ::PtInRect(this, pt) != FALSE; }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  // The negated amounts move each side inwards, so (0, 0, 10, 10) deflated by 2 and 3 becomes (2,
  // 3, 8, 7).
  void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  // Lets the object itself be passed where a Win32 function fills in a RECT.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  bool operator==(const CRect& o) const { return ::EqualRect(this, &o) != FALSE; }
};
