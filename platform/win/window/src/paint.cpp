// Invalidation, WM_PAINT, window DCs and the two ways a window presents its picture.
#include "display_backend.h"
#include "window_state.h"

#include <utility>
#include <win/paint.h>

#include <algorithm>
#include <cstring>

using namespace win::detail;

namespace {

// How presenting turns the source's pixels into the window's picture.
struct PixelRule {
  bool opaque = false;       // plain windows and layered ones without per-pixel alpha
  BYTE constantAlpha = 255;  // scales every pre-multiplied channel alike
};

// Opacity is set before scaling, so constant alpha still fades an opaque picture: 0x00FF0000
// becomes 0xFFFF0000, and with alpha 128 each 255 becomes 128, giving 0x80800000.
uint32_t ApplyRule(uint32_t p, const PixelRule& rule) {
  if (rule.opaque) p |= 0xFF000000u;
  if (rule.constantAlpha == 255) return p;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) out |= (((p >> shift) & 0xFF) * rule.constantAlpha / 255) << shift;
  return out;
}

// One row of the picture from the source row (null: outside the source), cut by the window's shape.
void FillRow(uint32_t* out, const uint32_t* source, int sourceWidth, int sourceX, int left, int right, int y,
             const PixelRule& rule, const Window& w) {
  // The usual rows: wholly inside the source, unshaped, copied or made opaque as they are.
  if (source && sourceX + left >= 0 && sourceX + right <= sourceWidth && !w.hasShape && rule.constantAlpha == 255) {
    const uint32_t* from = source + sourceX;
    if (!rule.opaque) {
      std::memcpy(out + left, from + left, static_cast<size_t>(right - left) * 4);
      return;
    }
    for (int x = left; x < right; ++x) out[x] = from[x] | 0xFF000000u;
    return;
  }
  // The slow path: pixels outside the source count as 0, which an opaque rule turns black. The
  // shape is applied after the rule, so what lies outside it stays transparent even in an opaque
  // window.
  for (int x = left; x < right; ++x) {
    const int sx = sourceX + x;
    uint32_t p = source && sx >= 0 && sx < sourceWidth ? source[sx] : 0;
    p = ApplyRule(p, rule);
    if (w.hasShape && !w.shape.Contains(x, y)) p = 0;
    out[x] = p;
  }
}

// The area must lie within the picture. Rows are copied one by one because the part is packed to
// its own width. The copy lets the display read the pixels after the state lock is released.
std::shared_ptr<Image> CopyOf(const Image& picture, const RECT& area) {
  auto part = std::make_shared<Image>();
  part->width = area.right - area.left;
  part->height = area.bottom - area.top;
  part->pixels.resize(static_cast<size_t>(part->width) * part->height);
  for (int y = 0; y < part->height; ++y)
    std::memcpy(&part->pixels[static_cast<size_t>(y) * part->width],
                &picture.pixels[static_cast<size_t>(area.top + y) * picture.width + area.left],
                static_cast<size_t>(part->width) * 4);
  return part;
}

// Takes `area` (window coordinates) of the source, whose pixel `origin` lands on the window's
// (0, 0), into the window's kept picture of the given size, and shows that part. A picture of a
// new size is taken whole.
void Present(HWND hwnd, BitmapObject& source, POINT origin, SIZE size, RECT area, const PixelRule& rule, bool layered) {
  auto w = LookupWindow(hwnd);
  if (!w || size.cx <= 0 || size.cy <= 0) return;
  const RECT whole{0, 0, size.cx, size.cy};
  std::shared_ptr<const Image> part;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    Image& picture = w->presented;
    // After a resize the old pixels no longer line up with the new row width, so a partial update
    // would leave garbage around it.
    if (picture.width != size.cx || picture.height != size.cy) {
      picture.width = size.cx;
      picture.height = size.cy;
      picture.pixels.resize(static_cast<size_t>(size.cx) * size.cy);
      area = whole;
    }
    if (!IntersectRect(&area, &area, &whole)) return;
    for (int y = area.top; y < area.bottom; ++y) {
      // With an origin of (10, 20), window pixel (0, 0) comes from source pixel (10, 20). Rows
      // outside the source are passed as null.
      const int sy = origin.y + y;
      const uint32_t* row = sy >= 0 && sy < source.height ? source.Row(sy) : nullptr;
      FillRow(&picture.pixels[static_cast<size_t>(y) * size.cx], row, source.width, origin.x, area.left, area.right, y,
              rule, *w);
    }
    ++w->presentCount;
    // Child windows keep their picture but are not shown by themselves. The copy is skipped when
    // the display shows no pictures, and the display is called below without the lock.
    if (!w->parent && TheDisplay().ShowsPictures()) part = CopyOf(picture, area);
  }
  if (part) TheDisplay().Presented(hwnd, part, POINT{area.left, area.top}, size, layered);
}

// A DC on the window's surface, clipped to `clip` when given; releasing it presents what the clip
// lets it reach.
HDC NewWindowDc(const std::shared_ptr<Window>& w, const Region* clip) {
  auto dc = std::make_shared<DcObject>();
  dc->window = w->hwnd;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    if (w->Layered()) {
      // What is drawn through a layered window's DC never shows; a scratch pixel takes it.
      dc->surface = std::make_shared<BitmapObject>(1, 1, false);
    } else {
      EnsureSurfaceLocked(*w);
      // The DC shares ownership, so its surface survives even if a resize gives the window a new
      // one.
      dc->surface = w->surface;
    }
  }
  dc->state.selected = {nullptr, GetStockObject(SYSTEM_FONT), GetStockObject(WHITE_BRUSH), GetStockObject(BLACK_PEN)};
  dc->presentArea = RECT{0, 0, dc->surface->width, dc->surface->height};
  if (clip) {
    dc->state.hasClip = true;
    dc->state.clip = *clip;
    // The clip's bounding box limits what ReleaseDC presents. An empty clip leaves an empty area,
    // and Present then does nothing.
    const RECT bounds = clip->Bounds();
    IntersectRect(&dc->presentArea, &dc->presentArea, &bounds);
  }
  return AddDc(dc);
}

}  // namespace

namespace win::detail {

// The caller holds S().lock. An empty window still gets a 1 by 1 surface, and a changed size
// brings a new surface without the old drawing.
void EnsureSurfaceLocked(Window& w) {
  const int width = std::max(w.Width(), 1), height = std::max(w.Height(), 1);
  if (!w.surface || w.surface->width != width || w.surface->height != height)
    w.surface = std::make_shared<BitmapObject>(width, height, false);
}

}  // namespace win::detail

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
  auto w = LookupWindow(hwnd);
  if (!w || !w->queue) return FALSE;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    const RECT client{0, 0, w->Width(), w->Height()};
    RECT area = client;
    if (rc) IntersectRect(&area, rc, &client);
    // Requests add up until painted: areas are united, and one request to erase is enough to keep
    // the flag set. A hidden window keeps its area for when it is shown.
    w->invalid = w->invalid.Unite(Region(area));
    w->erase = w->erase || erase;
  }
  std::lock_guard<std::mutex> hold(w->queue->lock);
  Wake(*w->queue);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rc) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> hold(S().lock);
  w->invalid = rc ? w->invalid.Subtract(Region(*rc)) : Region();
  // With nothing left to paint, a pending erase would otherwise leak into the next, unrelated
  // update.
  if (w->invalid.Empty()) w->erase = false;
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::mutex> hold(S().lock);
  if (rc) *rc = w->invalid.Bounds();
  return w->invalid.Empty() ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  auto w = LookupWindow(hwnd);
  if (!w) return FALSE;
  bool due;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    // Decided under the lock but sent after its release, since the WM_PAINT handler takes the same
    // lock in BeginPaint. The message skips the queue, so painting is done on return.
    due = !w->invalid.Empty() && w->Visible();
  }
  if (due) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags) {
  if (!IsWindow(hwnd)) return FALSE;
  RECT box;
  // A region takes precedence over rc but is reduced to its bounding box, so more than its exact
  // shape may be invalidated or validated.
  if (rgn && GetRgnBox(rgn, &box) != ERROR_REGION) rc = &box;
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rc, (flags & RDW_ERASE) ? TRUE : FALSE);
  if (flags & RDW_VALIDATE) ValidateRect(hwnd, rc);
  if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
  return TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  auto w = LookupWindow(hwnd);
  if (!w || !ps) return nullptr;
  Region area;
  bool erase;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    // The area is taken at the start, not in EndPaint, so whatever is invalidated during painting
    // stays marked and leads to another WM_PAINT.
    area = std::move(w->invalid);
    w->invalid = Region();
    erase = std::exchange(w->erase, false);
  }
  *ps = PAINTSTRUCT{};
  ps->hdc = NewWindowDc(w, &area);
  ps->rcPaint = area.Bounds();
  ps->fErase = erase ? TRUE : FALSE;
  // fErase stays TRUE when the handler returns 0, which tells the painter that the background is
  // still to be drawn.
  if (erase && SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0)) ps->fErase = FALSE;
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  // Releasing the DC is what presents the painted area.
  ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) {
    // Without a window the DC draws on a scratch pixel of its own and is tied to no window to
    // present to.
    auto dc = std::make_shared<DcObject>();
    dc->surface = std::make_shared<BitmapObject>(1, 1, false);
    dc->state.selected = {nullptr, GetStockObject(SYSTEM_FONT), GetStockObject(WHITE_BRUSH), GetStockObject(BLACK_PEN)};
    return AddDc(dc);
  }
  auto w = LookupWindow(hwnd);
  return w && w->queue ? NewWindowDc(w, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags) {
  // Without the intersect flag the region is ignored and the whole surface is reachable.
  if (!hwnd || !(flags & DCX_INTERSECTRGN)) return GetDC(hwnd);
  auto w = LookupWindow(hwnd);
  auto r = FindGdi<RegionObject>(clip);
  if (!w || !w->queue || !r) return nullptr;
  return NewWindowDc(w, &r->region);
}

int ReleaseDC(HWND hwnd, HDC dc) {
  auto d = FindDc(dc);
  if (!d) return 0;
  // Goes by the window stored in the DC, not by the hwnd passed in. If that window is gone the DC
  // is still removed, just not presented. The opaque rule makes the alpha left by drawing
  // irrelevant.
  auto w = LookupWindow(d->window);
  // A layered window shows only what UpdateLayeredWindow gives it.
  if (w && !w->Layered() && d->surface)
    Present(w->hwnd, *d->surface, POINT{0, 0}, SIZE{d->surface->width, d->surface->height}, d->presentArea,
            PixelRule{true, 255}, false);
  RemoveDc(dc);
  return 1;
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC screenDc, POINT* dstPos, SIZE* size, HDC srcDc, POINT* srcPos,
                         COLORREF colorKey, BLENDFUNCTION* blend, DWORD flags) {
  // The null at the end is the dirty rectangle, so the whole picture is taken.
  const UPDATELAYEREDWINDOWINFO info{
      sizeof(UPDATELAYEREDWINDOWINFO), screenDc, dstPos, size, srcDc, srcPos, colorKey, blend, flags, nullptr};
  return UpdateLayeredWindowIndirect(hwnd, &info);
}

BOOL UpdateLayeredWindowIndirect(HWND hwnd, const UPDATELAYEREDWINDOWINFO* info) {
  auto w = LookupWindow(hwnd);
  if (!w || !w->Layered() || !info) return FALSE;
  const POINT* dstPos = info->pptDst;
  const SIZE* size = info->psize;
  // Only a real change moves the window: a frame presents itself from its own WM_SIZE handling,
  // and an unchanged call must not bring that handling round again.
  const RECT now = ScreenRectOf(hwnd);
  // Position and size are judged apart: a window at (50, 50) asked to go to (50, 60) at the same
  // size gets a move with SWP_NOSIZE.
  const bool moves = dstPos && (dstPos->x != now.left || dstPos->y != now.top);
  const bool sizes = size && (size->cx != now.right - now.left || size->cy != now.bottom - now.top);
  if (moves || sizes) {
    UINT move = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!moves) move |= SWP_NOMOVE;
    if (!sizes) move |= SWP_NOSIZE;
    SetWindowPos(hwnd, nullptr, moves ? dstPos->x : 0, moves ? dstPos->y : 0, sizes ? size->cx : 0,
                 sizes ? size->cy : 0, move);
  }
  // Without a source the call is a plain move or resize and keeps the picture.
  if (!info->hdcSrc) return TRUE;
  auto d = FindDc(info->hdcSrc);
  auto source = d ? DcTarget(*d) : nullptr;
  if (!source) return FALSE;
  // Read after SetWindowPos, so a missing size means the window's current one.
  const int width = size ? size->cx : w->Width(), height = size ? size->cy : w->Height();
  if (width <= 0 || height <= 0) return FALSE;
  const BLENDFUNCTION* blend = info->pblend;
  const DWORD flags = info->dwFlags;
  PixelRule rule;
  // Source alpha counts only when ULW_ALPHA and AC_SRC_ALPHA are both given; otherwise pixels are
  // made opaque. Constant alpha needs ULW_ALPHA alone, so an opaque picture can still be faded as
  // a whole.
  rule.opaque = !((flags & ULW_ALPHA) && blend && (blend->AlphaFormat & AC_SRC_ALPHA));
  if ((flags & ULW_ALPHA) && blend) rule.constantAlpha = blend->SourceConstantAlpha;
  // In window coordinates; Present cuts it to the picture and ignores it when the size has
  // changed.
  const RECT area = info->prcDirty ? *info->prcDirty : RECT{0, 0, width, height};
  const POINT origin = info->pptSrc ? *info->pptSrc : POINT{0, 0};
  Present(hwnd, *source, origin, SIZE{width, height}, area, rule, true);
  return TRUE;
}
