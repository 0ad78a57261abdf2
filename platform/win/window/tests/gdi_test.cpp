/*
 * Checks the GDI layer on 32-bit bitmaps in memory: pixel layout, clipped copies and fills, saved
 * DC state and the lifetime of handles. Most tests make a bitmap with MakeDib, select it into a
 * memory DC, draw, and read single pixels back with PixelAt. A bitmap cannot be deleted while a DC
 * has it selected, so the tests that clean up by hand put the old object back or delete the DC
 * first.
 */
#include <win/gdi.h>
#include <win/gdi_object.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

HBITMAP MakeDib(int width, int height, void** bits, bool topDown = true) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height asks for rows stored from the top down, a positive one for rows stored from
  // the bottom up.
  info.bmiHeader.biHeight = topDown ? -height : height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

uint32_t PixelAt(HDC dc, int x, int y) {
  win::PixelBuffer px;
  EXPECT_TRUE(win::GetDcPixels(dc, &px));
  // The stride counts bytes, so the row is found on the byte pointer before the cast to whole
  // pixels. It may be negative; y still counts down from the top row.
  return reinterpret_cast<const uint32_t*>(px.bits + px.stride * y)[x];
}

TEST(Dib, TopDownPixelsAreReachableThroughTheDc) {
  void* bits = nullptr;
  HBITMAP bmp = MakeDib(4, 3, &bits);
  ASSERT_NE(bmp, nullptr);
  ASSERT_NE(bits, nullptr);
  static_cast<uint32_t*>(bits)[1 * 4 + 2] = 0x80402010;  // row 1, column 2

  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  ASSERT_NE(old, nullptr);
  win::PixelBuffer px;
  ASSERT_TRUE(win::GetDcPixels(dc, &px));
  EXPECT_EQ(px.width, 4);
  EXPECT_EQ(px.height, 3);
  EXPECT_EQ(px.stride, 16);
  EXPECT_EQ(PixelAt(dc, 2, 1), 0x80402010u);

  BITMAP info{};
  ASSERT_EQ(GetObjectW(bmp, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmBitsPixel, 32);

  EXPECT_FALSE(DeleteObject(bmp)) << "a selected bitmap cannot be deleted";
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_FALSE(DeleteObject(bmp)) << "a stale handle is refused";
  EXPECT_TRUE(DeleteDC(dc));
}

TEST(Dib, BottomUpRowsStartAtTheEndOfTheBlock) {
  void* bits = nullptr;
  HBITMAP bmp = MakeDib(2, 2, &bits, false);
  static_cast<uint32_t*>(bits)[0] = 0xFF0000FF;  // first row in memory is the bottom row
  win::PixelBuffer px;
  ASSERT_TRUE(win::GetBitmapPixels(bmp, &px));
  // Two pixels of 4 bytes make 8; the sign is negative because each lower row lies earlier in
  // memory.
  EXPECT_EQ(px.stride, -8);
  // The pixel pointer stands at the top row, 8 bytes into the block, so one stride of -8 leads
  // back to the block's first pixel.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(px.bits + px.stride * 1)[0], 0xFF0000FFu);
  DeleteObject(bmp);
}

TEST(Dib, RefusesWhatIsNotThirtyTwoBitRgb) {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 24;
  // Starts as a non-null value to show that the failed call itself clears the pointer.
  void* bits = reinterpret_cast<void*>(1);
  EXPECT_EQ(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  EXPECT_EQ(bits, nullptr);
}

TEST(BitBlt, CopiesWithinTheDestinationClipOnly) {
  void* srcBits = nullptr;
  void* dstBits = nullptr;
  HBITMAP src = MakeDib(4, 4, &srcBits);
  HBITMAP dst = MakeDib(4, 4, &dstBits);
  // Each source pixel carries its own index, row * 4 + column, so a copied value tells where it
  // came from.
  for (int i = 0; i < 16; ++i) static_cast<uint32_t*>(srcBits)[i] = 0xFF000000u + i;
  HDC s = CreateCompatibleDC(nullptr);
  HDC d = CreateCompatibleDC(nullptr);
  HGDIOBJ oldS = SelectObject(s, src);
  HGDIOBJ oldD = SelectObject(d, dst);

  // Taking away the whole top row leaves one rectangle, rows 1 to 3, hence a simple region.
  EXPECT_EQ(ExcludeClipRect(d, 0, 0, 4, 1), SIMPLEREGION);
  ASSERT_TRUE(BitBlt(d, 1, 0, 3, 4, s, 0, 0, SRCCOPY));
  EXPECT_EQ(PixelAt(d, 1, 0), 0u) << "row 0 is clipped away";
  EXPECT_EQ(PixelAt(d, 0, 1), 0u) << "outside the destination rectangle";
  // The copy is shifted right by one: (1, 1) comes from source (0, 1), index 4, and (3, 3) from
  // source (2, 3), index 14 or 0x0E.
  EXPECT_EQ(PixelAt(d, 1, 1), 0xFF000004u);
  EXPECT_EQ(PixelAt(d, 3, 3), 0xFF00000Eu);

  RECT box;
  EXPECT_EQ(GetClipBox(d, &box), SIMPLEREGION);
  EXPECT_EQ(box.top, 1);
  EXPECT_EQ(box.bottom, 4);

  // A source that ends early leaves the rest untouched.
  SelectClipRgn(d, nullptr);
  // Only the 2 by 2 corner from (2, 2) exists in the source, so (0, 0) gets index 2 * 4 + 2 = 10,
  // or 0x0A, and (3, 3) keeps the value of the first copy.
  ASSERT_TRUE(BitBlt(d, 0, 0, 4, 4, s, 2, 2, SRCCOPY));
  EXPECT_EQ(PixelAt(d, 0, 0), 0xFF00000Au);
  EXPECT_EQ(PixelAt(d, 3, 3), 0xFF00000Eu) << "beyond the source: unchanged";

  SelectObject(s, oldS);
  SelectObject(d, oldD);
  DeleteDC(s);
  DeleteDC(d);
  DeleteObject(src);
  DeleteObject(dst);
}

TEST(DcState, SaveAndRestoreBringBackColoursClipAndSelection) {
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bmp = MakeDib(8, 8, &bits);
  SelectObject(dc, bmp);
  SetTextColor(dc, RGB(1, 2, 3));
  const int level = SaveDC(dc);
  EXPECT_EQ(level, 1);
  SetTextColor(dc, RGB(9, 9, 9));
  SetBkMode(dc, TRANSPARENT);
  IntersectClipRect(dc, 2, 2, 4, 4);
  LOGFONTW lf{};
  lf.lfHeight = -20;
  HFONT font = CreateFontIndirectW(&lf);
  SelectObject(dc, font);

  win::DcTextState text;
  ASSERT_TRUE(win::GetDcTextState(dc, &text));
  EXPECT_EQ(text.font.lfHeight, -20);
  std::vector<RECT> clip;
  ASSERT_TRUE(win::GetDcClipRects(dc, &clip));
  ASSERT_EQ(clip.size(), 1u);

  // -1 names the most recent save, here level 1, and uses it up, so the second restore at the end
  // has nothing left.
  ASSERT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  // False means the DC has no clip: the rectangle was set after the save and went with the
  // restore.
  EXPECT_FALSE(win::GetDcClipRects(dc, &clip));
  ASSERT_TRUE(win::GetDcTextState(dc, &text));
  EXPECT_EQ(text.font.lfHeight, -12) << "the stock GUI font again";
  EXPECT_TRUE(DeleteObject(font)) << "no longer selected after the restore";
  EXPECT_FALSE(RestoreDC(dc, -1)) << "nothing saved any more";
  DeleteDC(dc);
  DeleteObject(bmp);
}

TEST(Fonts, StockGuiFontDescribesItself) {
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -12);
  EXPECT_STREQ(lf.lfFaceName, L"SimSun");
  EXPECT_TRUE(DeleteObject(GetStockObject(DEFAULT_GUI_FONT))) << "deleting a stock object is harmless";
  EXPECT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
}

TEST(FillRect, PaintsOpaqueColourInsideTheClip) {
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bmp = MakeDib(4, 1, &bits);
  HGDIOBJ old = SelectObject(dc, bmp);
  HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
  IntersectClipRect(dc, 0, 0, 2, 1);
  RECT all{0, 0, 4, 1};
  EXPECT_EQ(FillRect(dc, &all, brush), 1);
  // RGB keeps red in the lowest byte, while the pixel has it above green and blue, so the fill
  // must swap the order and set alpha to FF.
  EXPECT_EQ(PixelAt(dc, 1, 0), 0xFF112233u);
  EXPECT_EQ(PixelAt(dc, 2, 0), 0u);
  SelectObject(dc, old);
  DeleteObject(brush);
  DeleteObject(bmp);
  DeleteDC(dc);
}

}  // namespace
