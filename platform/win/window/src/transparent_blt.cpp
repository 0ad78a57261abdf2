// Stretched copies that leave one colour of the source out (magenta corners of skin frames).
#include "gdi_objects.h"

using namespace win::detail;

BOOL TransparentBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                    int srcHeight, UINT transparent) {
  auto d = FindDc(dst);
  auto s = FindDc(src);
  if (!d || !s || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
  auto target = DcTarget(*d);
  auto source = DcTarget(*s);
  if (!target || !source) return FALSE;
  if (srcX < 0 || srcY < 0 || srcX + srcWidth > source->width || srcY + srcHeight > source->height) return FALSE;
  // A COLORREF keeps red in its low byte while pixels keep it above green and blue: RGB(255, 128,
  // 0) becomes 0xFF8000.
  const uint32_t key = (GetRValue(transparent) << 16) | (GetGValue(transparent) << 8) | GetBValue(transparent);
  const Region area = DcDrawableArea(*d).Intersect(Region(RECT{x, y, x + width, y + height}));
  for (const RECT& r : area.Rects()) {
    for (int row = r.top; row < r.bottom; ++row) {
      // Picks the nearest source row by whole-number division: 5 rows stretched to 10 put row
      // offset 7 on source row 3. The offset is below height, so the result stays below srcHeight.
      const uint32_t* from = source->Row(srcY + (row - y) * srcHeight / height);
      uint32_t* to = target->Row(row);
      for (int column = r.left; column < r.right; ++column) {
        const uint32_t pixel = from[srcX + (column - x) * srcWidth / width];
        // Alpha plays no part in the comparison, and copied pixels are made opaque.
        if ((pixel & 0x00FFFFFFu) != key) to[column] = pixel | 0xFF000000u;
      }
    }
  }
  return TRUE;
}
