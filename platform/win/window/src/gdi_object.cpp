// Access for drawing libraries to the pixels and state behind GDI handles.
#include <win/gdi_object.h>

#include "gdi_objects.h"

using namespace win::detail;

namespace win {
namespace {

// A bottom-up bitmap has a negative stride and a top that points at its last row in memory, so row
// y is at top + stride * y in both layouts.
void Describe(const BitmapObject& bm, PixelBuffer* out) { *out = PixelBuffer{bm.top, bm.width, bm.height, bm.stride}; }

}  // namespace

bool GetBitmapPixels(HBITMAP bitmap, PixelBuffer* out) {
  auto bm = FindGdi<BitmapObject>(bitmap);
  if (!bm || !out) return false;
  Describe(*bm, out);
  return true;
}

bool GetDcPixels(HDC dc, PixelBuffer* out) {
  auto d = FindDc(dc);
  if (!d || !out) return false;
  auto target = DcTarget(*d);
  if (!target) return false;
  Describe(*target, out);
  return true;
}

bool GetDcTextState(HDC dc, DcTextState* out) {
  auto d = FindDc(dc);
  if (!d || !out) return false;
  out->textColor = d->state.textColor;
  out->bkColor = d->state.bkColor;
  out->bkMode = d->state.bkMode;
  // A new DC has a null font slot; the stock font then stands in, so there is an object to read lf
  // from.
  auto font = FindGdi<FontObject>(d->state.selected[static_cast<size_t>(GdiKind::Font)]);
  if (!font) font = FindGdi<FontObject>(GetStockObject(DEFAULT_GUI_FONT));
  out->font = font->lf;
  return true;
}

bool GetDcClipRects(HDC dc, std::vector<RECT>* out) {
  auto d = FindDc(dc);
  // False covers an unknown DC and a DC without a clip alike, and leaves out untouched.
  if (!d || !out || !d->state.hasClip) return false;
  *out = d->state.clip.Rects();
  return true;
}

}  // namespace win
