// Invalidation, WM_PAINT, window DCs and the two ways a window presents its picture.
#include "display_backend.h"
#include "window_state.h"

#include <utility>
#include <win/paint.h>

#include <algorithm>
#include <cstring>

using namespace win::detail;

namespace {

std::shared_ptr<Image> Snapshot(BitmapObject& bm, int srcX, int srcY, int width, int height) {
  auto image = std::make_shared<Image>();
  image->width = width;
  image->height = height;
  image->pixels.assign(static_cast<size_t>(width) * height, 0);
  const int x0 = std::max(srcX, 0), x1 = std::min(srcX + width, bm.width);
  for (int y = 0; y < height && x1 > x0; ++y) {
    const int row = srcY + y;
    if (row < 0 || row >= bm.height) continue;
    std::memcpy(&image->pixels[static_cast<size_t>(y) * width + (x0 - srcX)], bm.Row(row) + x0,
                static_cast<size_t>(x1 - x0) * 4);
  }
  return image;
}

// Constant alpha scales every pre-multiplied channel alike.
void ApplyConstantAlpha(Image& image, BYTE alpha) {
  if (alpha == 255) return;
  for (uint32_t& p : image.pixels) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= (((p >> shift) & 0xFF) * alpha / 255) << shift;
    p = out;
  }
}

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
      dc->surface = w->surface;
    }
  }
  dc->state.selected = {nullptr, GetStockObject(SYSTEM_FONT), GetStockObject(WHITE_BRUSH), GetStockObject(BLACK_PEN)};
  if (clip) {
    dc->state.hasClip = true;
    dc->state.clip = *clip;
  }
  return AddDc(dc);
}

}  // namespace

namespace win::detail {

void EnsureSurfaceLocked(Window& w) {
  const int width = std::max(w.Width(), 1), height = std::max(w.Height(), 1);
  if (!w.surface || w.surface->width != width || w.surface->height != height)
    w.surface = std::make_shared<BitmapObject>(width, height, false);
}

void Present(HWND hwnd, std::shared_ptr<Image> image, bool opaque) {
  auto w = LookupWindow(hwnd);
  if (!w) return;
  if (opaque)
    for (uint32_t& p : image->pixels) p |= 0xFF000000u;
  std::shared_ptr<const Image> shown;
  {
    std::lock_guard<std::mutex> hold(S().lock);
    if (w->hasShape)
      for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
          if (!w->shape.Contains(x, y)) image->pixels[static_cast<size_t>(y) * image->width + x] = 0;
    w->presented = image;
    ++w->presentCount;
    shown = image;
  }
  if (!w->parent) TheDisplay().Presented(hwnd, shown, !opaque);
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
    due = !w->invalid.Empty() && w->Visible();
  }
  if (due) SendMessageW(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags) {
  if (!IsWindow(hwnd)) return FALSE;
  RECT box;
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
    area = std::move(w->invalid);
    w->invalid = Region();
    erase = std::exchange(w->erase, false);
  }
  *ps = PAINTSTRUCT{};
  ps->hdc = NewWindowDc(w, &area);
  ps->rcPaint = area.Bounds();
  ps->fErase = erase ? TRUE : FALSE;
  if (erase && SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0)) ps->fErase = FALSE;
  return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (!hwnd) {
    auto dc = std::make_shared<DcObject>();
    dc->surface = std::make_shared<BitmapObject>(1, 1, false);
    dc->state.selected = {nullptr, GetStockObject(SYSTEM_FONT), GetStockObject(WHITE_BRUSH), GetStockObject(BLACK_PEN)};
    return AddDc(dc);
  }
  auto w = LookupWindow(hwnd);
  return w && w->queue ? NewWindowDc(w, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hwnd) { return GetDC(hwnd); }

int ReleaseDC(HWND hwnd, HDC dc) {
  auto d = FindDc(dc);
  if (!d) return 0;
  auto w = LookupWindow(d->window);
  // A layered window shows only what UpdateLayeredWindow gives it.
  if (w && !w->Layered()) Present(w->hwnd, Snapshot(*d->surface, 0, 0, d->surface->width, d->surface->height), true);
  RemoveDc(dc);
  return 1;
}

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* dstPos, SIZE* size, HDC srcDc, POINT* srcPos, COLORREF,
                         BLENDFUNCTION* blend, DWORD flags) {
  auto w = LookupWindow(hwnd);
  if (!w || !w->Layered()) return FALSE;
  // Only a real change moves the window: a frame presents itself from its own WM_SIZE handling,
  // and an unchanged call must not bring that handling round again.
  const RECT now = ScreenRectOf(hwnd);
  const bool moves = dstPos && (dstPos->x != now.left || dstPos->y != now.top);
  const bool sizes = size && (size->cx != now.right - now.left || size->cy != now.bottom - now.top);
  if (moves || sizes) {
    UINT move = SWP_NOZORDER | SWP_NOACTIVATE;
    if (!moves) move |= SWP_NOMOVE;
    if (!sizes) move |= SWP_NOSIZE;
    SetWindowPos(hwnd, nullptr, moves ? dstPos->x : 0, moves ? dstPos->y : 0, sizes ? size->cx : 0,
                 sizes ? size->cy : 0, move);
  }
  if (!srcDc) return TRUE;
  auto d = FindDc(srcDc);
  auto source = d ? DcTarget(*d) : nullptr;
  if (!source) return FALSE;
  const int width = size ? size->cx : w->Width(), height = size ? size->cy : w->Height();
  if (width <= 0 || height <= 0) return FALSE;
  auto image = Snapshot(*source, srcPos ? srcPos->x : 0, srcPos ? srcPos->y : 0, width, height);
  const bool perPixel = (flags & ULW_ALPHA) && blend && (blend->AlphaFormat & AC_SRC_ALPHA);
  if (!perPixel)
    for (uint32_t& p : image->pixels) p |= 0xFF000000u;
  if ((flags & ULW_ALPHA) && blend) ApplyConstantAlpha(*image, blend->SourceConstantAlpha);
  Present(hwnd, image, false);
  return TRUE;
}
