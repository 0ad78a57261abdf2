// Memory DCs, their state stack, blits and fills.
#include "gdi_objects.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace win::detail;

namespace {

// Keeps memory device contexts with their saved states, and copies or fills pixels in the bitmaps
// they draw to. Each state that SaveDC stacks counts as one more selection of the objects in it,
// and RestoreDC and DeleteDC take those counts back when they drop states. Drawing calls find the
// DC's target bitmap, cut the requested rectangle down to the drawable area and then work row by
// row on 32-bit pixels.
void AdjustSelections(const DcState& state, int delta) {
  for (HGDIOBJ h : state.selected)
    if (auto obj = FindGdiObject(h)) obj->selections += delta;
}

// Does no clipping of its own, so the area must already lie inside the target; callers intersect
// it with DcDrawableArea first. Right and bottom edges are exclusive.
void FillArea(BitmapObject& target, const Region& area, uint32_t pixel) {
  for (const RECT& r : area.Rects())
    for (int y = r.top; y < r.bottom; ++y) std::fill(target.Row(y) + r.left, target.Row(y) + r.right, pixel);
}

}  // namespace

HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_shared<DcObject>();
  dc->state.selected = {DefaultBitmap(), GetStockObject(SYSTEM_FONT), GetStockObject(WHITE_BRUSH),
                        GetStockObject(BLACK_PEN)};
  AdjustSelections(dc->state, +1);
  return AddDc(dc);
}

BOOL DeleteDC(HDC dc) {
  auto d = FindDc(dc);
  if (!d || d->window) return FALSE;  // window DCs go back through ReleaseDC
  // States saved but never restored still count as selections, so their counts are returned before
  // the stack goes.
  for (const DcState& s : d->saved) AdjustSelections(s, -1);
  d->saved.clear();
  RemoveDc(dc);
  return TRUE;
}

// Returns the new depth, which is also the level RestoreDC accepts to come back to this state; the
// first save gives 1, and 0 means failure.
int SaveDC(HDC dc) {
  auto d = FindDc(dc);
  if (!d) return 0;
  d->saved.push_back(d->state);
  AdjustSelections(d->state, +1);
  return static_cast<int>(d->saved.size());
}

BOOL RestoreDC(HDC dc, int level) {
  auto d = FindDc(dc);
  if (!d) return FALSE;
  const int depth = static_cast<int>(d->saved.size());
  // A negative level counts back from the newest save. With three saved, -1 gives 3 and -3 gives
  // 1; level 0 and anything beyond the stack fail below.
  const int target = level < 0 ? depth + level + 1 : level;
  if (target < 1 || target > depth) return FALSE;
  while (static_cast<int>(d->saved.size()) > target) {
    AdjustSelections(d->saved.back(), -1);
    d->saved.pop_back();
  }
  // Only the state being replaced loses its counts. The restored one brings along those it took in
  // SaveDC, so adding them again would leave its objects counted once too often.
  AdjustSelections(d->state, -1);
  d->state = d->saved.back();
  d->saved.pop_back();
  return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  auto d = FindDc(dst);
  if (!d || width <= 0 || height <= 0) return d ? TRUE : FALSE;
  auto target = DcTarget(*d);
  if (!target) return FALSE;
  const Region area = DcDrawableArea(*d).Intersect(Region(RECT{x, y, x + width, y + height}));
  if (rop == BLACKNESS || rop == WHITENESS) {
    // Both fills are opaque and need no source, so src may be null for them.
    FillArea(*target, area, rop == BLACKNESS ? 0xFF000000u : 0xFFFFFFFFu);
    return TRUE;
  }
  if (rop != SRCCOPY) return FALSE;
  auto s = FindDc(src);
  if (!s) return FALSE;
  auto source = DcTarget(*s);
  if (!source) return FALSE;
  // Only the part that exists in the source is copied.
  Region fromSource(RECT{x - srcX, y - srcY, x - srcX + source->width, y - srcY + source->height});
  // Source bounds are shifted into target coordinates first. With x 10, srcX 4 and a source 20
  // wide, the source covers 6 to 26, so target columns from 26 on keep their pixels.
  const Region copied = area.Intersect(fromSource);
  for (const RECT& r : copied.Rects()) {
    const size_t bytes = static_cast<size_t>(r.right - r.left) * 4;
    for (int row = r.top; row < r.bottom; ++row) {
      // Turns a target position back into a source one: with y 10 and srcY 2, target row 13 reads
      // source row 5.
      const uint32_t* from = source->Row(row - y + srcY) + (r.left - x + srcX);
      std::memmove(target->Row(row) + r.left, from, bytes);
    }
  }
  return TRUE;
}

int FillRect(HDC dc, const RECT* rc, HBRUSH brush) {
  auto d = FindDc(dc);
  auto b = FindGdi<BrushObject>(brush);
  if (!d || !rc || !b) return 0;
  auto target = DcTarget(*d);
  if (!target) return 0;
  // A null brush counts as success but paints nothing.
  if (b->null) return 1;
  // COLORREF holds red in its lowest byte and the bitmap holds blue there, so the channels are
  // reordered and alpha set to full: red 255, green 128, blue 0 becomes 0xFFFF8000.
  const uint32_t pixel = 0xFF000000u | (GetRValue(b->color) << 16) | (GetGValue(b->color) << 8) | GetBValue(b->color);
  FillArea(*target, DcDrawableArea(*d).Intersect(Region(*rc)), pixel);
  return 1;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  auto d = FindDc(dc);
  if (!d) return CLR_INVALID;
  // The old colour is returned so that the caller can put it back; it is part of the state, so
  // RestoreDC brings it back as well.
  return std::exchange(d->state.textColor, color);
}

COLORREF GetTextColor(HDC dc) {
  auto d = FindDc(dc);
  return d ? d->state.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  auto d = FindDc(dc);
  if (!d) return CLR_INVALID;
  return std::exchange(d->state.bkColor, color);
}

COLORREF GetBkColor(HDC dc) {
  auto d = FindDc(dc);
  return d ? d->state.bkColor : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
  auto d = FindDc(dc);
  // Refusing other modes keeps 0 free to mean failure.
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(d->state.bkMode, mode);
}

int GetBkMode(HDC dc) {
  auto d = FindDc(dc);
  return d ? d->state.bkMode : 0;
}
