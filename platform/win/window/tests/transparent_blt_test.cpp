/*
 * Checks that TransparentBlt scales a source bitmap onto a larger target, skips pixels of the key
 * colour and refuses a source rectangle that reaches outside the bitmap.
 */
#include <win/gdi.h>
#include <win/gdi_object.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Dib {
  Dib(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run top-down, so that At finds row y at y * width.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* memory = nullptr;
    bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    pixels = static_cast<uint32_t*>(memory);
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    this->width = width;
  }
  ~Dib() {
    // The DC goes first, because a bitmap should not be deleted while it is still selected into
    // one.
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  uint32_t& At(int x, int y) { return pixels[y * width + x]; }

  HBITMAP bitmap;
  HDC dc;
  uint32_t* pixels;
  int width;
};

TEST(TransparentBlt, StretchesTheSourceAndLeavesTheKeyColourOut) {
  Dib source(2, 1);
  source.At(0, 0) = 0xFFFF00FF;  // magenta: left out
  source.At(1, 0) = 0x00123456;
  Dib target(4, 2);
  for (int i = 0; i < 8; ++i) target.pixels[i] = 0xFF000000;
  // Each source pixel covers a block of 2 by 2: columns 0 and 1 keep the target's black, columns 2
  // and 3 take 0x123456 and end with a high byte of 0xFF.
  ASSERT_TRUE(TransparentBlt(target.dc, 0, 0, 4, 2, source.dc, 0, 0, 2, 1, RGB(255, 0, 255)));
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(target.At(0, y), 0xFF000000u);
    EXPECT_EQ(target.At(1, y), 0xFF000000u);
    EXPECT_EQ(target.At(2, y), 0xFF123456u);
    EXPECT_EQ(target.At(3, y), 0xFF123456u);
  }
  EXPECT_FALSE(TransparentBlt(target.dc, 0, 0, 4, 2, source.dc, 1, 0, 2, 1, 0));  // beyond the source
}

}  // namespace
