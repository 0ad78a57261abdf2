/*
 * Checks where images land, how they are scaled and faded, and what the target holds afterwards.
 * Most cases draw the two-coloured image into a fresh transparent bitmap, so an untouched pixel
 * reads 0.
 */
#include <gtest/gtest.h>

#include <gdiplus/graphics.h>

#include <memory>

#include "pixels.h"

using namespace Gdiplus;

namespace {

// A 4 x 4 image: left half red, right half blue, all opaque.
std::unique_ptr<Bitmap> TwoColours() {
  auto b = std::make_unique<Bitmap>(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) b->SetPixel(x, y, Color(x < 2 ? 0xffff0000 : 0xff0000ff));
  return b;
}

ImageAttributes Faded(REAL alpha) {
  // Only the alpha row's own factor differs from the identity, so colours pass unchanged while
  // alpha is multiplied.
  ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, alpha, 0}, {0, 0, 0, 0, 1}}};
  ImageAttributes a;
  a.SetColorMatrix(&m);
  return a;
}

}  // namespace

// Four pixels from (2, 3) cover columns 2 to 5 and rows 3 to 6; columns 1 and 6 are the nearest
// outside.
TEST(ImageDraw, AtOwnSizeCopiesPixelsExactly) {
  auto src = TwoColours();
  Bitmap dst(8, 8);
  Graphics g(&dst);
  g.DrawImage(src.get(), 2, 3);
  EXPECT_EQ(PixelOf(dst, 2, 3), 0xffff0000u);
  EXPECT_EQ(PixelOf(dst, 5, 6), 0xff0000ffu);
  EXPECT_EQ(PixelOf(dst, 1, 3), 0u);
  EXPECT_EQ(PixelOf(dst, 6, 3), 0u);
}

TEST(ImageDraw, SourceSliceStretchedDoesNotBleedFromNeighbours) {
  auto src = TwoColours();
  Bitmap dst(20, 4);
  Graphics g(&dst);
  // The red half, 2 pixels wide, is stretched tenfold. Column 19 lies next to the blue half, so a
  // filter reading past the slice would tint it.
  g.DrawImage(src.get(), RectF(0, 0, 20, 4), 0, 0, 2, 4, UnitPixel);
  for (int x : {0, 10, 19}) EXPECT_EQ(PixelOf(dst, x, 2), 0xffff0000u) << x;
}

TEST(ImageDraw, ColourMatrixAlphaFadesTheImage) {
  struct Case {
    REAL alpha;
    // Half of 255 is 127.5, hence the tolerance of 1 in the comparison.
    int expectedAlpha;
  } cases[] = {{1.0f, 255}, {0.5f, 128}, {0.0f, 0}};
  auto src = TwoColours();
  for (const Case& c : cases) {
    Bitmap dst(4, 4);
    Graphics g(&dst);
    ImageAttributes a = Faded(c.alpha);
    g.DrawImage(src.get(), Rect(0, 0, 4, 4), 0, 0, 4, 4, UnitPixel, &a);
    EXPECT_NEAR(AlphaOf(dst, 0, 0), c.expectedAlpha, 1) << c.alpha;
  }
}

TEST(ImageDraw, NullImageIsRefused) {
  Bitmap dst(2, 2);
  Graphics g(&dst);
  EXPECT_EQ(g.DrawImage(nullptr, 0, 0), InvalidParameter);
  EXPECT_EQ(g.GetLastStatus(), InvalidParameter);
}

TEST(ImageDraw, DrawsIntoForeignPixelBuffer) {
  std::uint32_t pixels[4 * 2] = {};
  {
    // The stride is in bytes: 4 pixels of 4 bytes make 16. The block ends the Graphics before the
    // buffer is read.
    Graphics g(pixels, 4, 2, 16);
    SolidBrush brush(Color(0xff336699));
    g.FillRectangle(&brush, 1, 0, 2, 2);
  }
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[1], 0xff336699u);  // premultiplied BGRA, opaque: the same bytes
  // Index 6 is row 1, column 2 (1 * 4 + 2), the filled rectangle's last column.
  EXPECT_EQ(pixels[6], 0xff336699u);
}
