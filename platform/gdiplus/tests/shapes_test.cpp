/*
 * Checks fills, lines, gradients, paths, clips and clearing by reading single pixels of small
 * bitmaps. Expected values follow from integer coordinates lying at pixel centres when smoothing
 * is on.
 */
#include <gtest/gtest.h>

#include <gdiplus/graphics.h>

#include "pixels.h"

using namespace Gdiplus;

namespace {

constexpr ARGB kRed = 0xffff0000;

}  // namespace

TEST(Shapes, AliasedFillCoversTheIntegerRectangleExactly) {
  Bitmap b(10, 10);
  Graphics g(&b);
  SolidBrush red{Color(kRed)};
  g.FillRectangle(&red, 2, 3, 4, 5);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      // Right and bottom edges are excluded: 2 + 4 = 6 and 3 + 5 = 8 are the first column and row
      // outside.
      bool inside = x >= 2 && x < 6 && y >= 3 && y < 8;
      EXPECT_EQ(PixelOf(b, x, y), inside ? kRed : 0u) << x << "," << y;
    }
}

TEST(Shapes, OnePixelLineOnIntegerCoordinatesIsCrisp) {
  for (SmoothingMode mode : {SmoothingModeNone, SmoothingModeAntiAlias}) {
    Bitmap b(10, 10);
    Graphics g(&b);
    g.SetSmoothingMode(mode);
    Pen pen(Color(kRed), 1);
    // The pen covers y from 4.5 to 5.5, exactly row 5 when that row is centred on 5; a half-pixel
    // shift would spread it over two rows.
    g.DrawLine(&pen, 0, 5, 9, 5);
    EXPECT_EQ(PixelOf(b, 4, 5), kRed) << mode;
    EXPECT_EQ(PixelOf(b, 4, 4), 0u) << mode;
    EXPECT_EQ(PixelOf(b, 4, 6), 0u) << mode;
  }
}

TEST(Shapes, HighQualitySmoothingReadsBackAsAntiAlias) {
  Bitmap b(1, 1);
  Graphics g(&b);
  EXPECT_EQ(g.GetSmoothingMode(), SmoothingModeNone);
  g.SetSmoothingMode(SmoothingModeHighQuality);
  EXPECT_EQ(g.GetSmoothingMode(), SmoothingModeAntiAlias);
}

TEST(Shapes, VerticalGradientRunsFromTopColourToBottomColour) {
  Bitmap b(4, 100);
  Graphics g(&b);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  // Starting at -0.5 makes the rectangle cover whole pixels, rows 0 to 99.
  LinearGradientBrush brush(RectF(-0.5f, -0.5f, 4, 100), Color(0xff000000), Color(0xffffffff),
                            LinearGradientModeVertical);
  g.FillRectangle(&brush, RectF(-0.5f, -0.5f, 4, 100));
  EXPECT_LT(PixelOf(b, 1, 0) & 0xff, 8u);
  EXPECT_GT(PixelOf(b, 1, 99) & 0xff, 247u);
  // Row 50 is 50.5 of 100 down the gradient, about 129 of 255. The colours are greys, so the low
  // byte stands for all channels.
  EXPECT_NEAR(static_cast<int>(PixelOf(b, 1, 50) & 0xff), 128, 6);
}

TEST(Shapes, RoundedPathLeavesCornersEmpty) {
  Bitmap b(40, 40);
  Graphics g(&b);
  GraphicsPath path;
  // Each arc is a quarter circle of radius 10, and the path joins them with straight edges. Pixel
  // (1, 1) is about 12.7 from the centre (10, 10), so it stays empty, while (20, 1) lies under the
  // top edge.
  path.AddArc(0.f, 0.f, 20.f, 20.f, 180.f, 90.f);
  path.AddArc(20.f, 0.f, 20.f, 20.f, 270.f, 90.f);
  path.AddArc(20.f, 20.f, 20.f, 20.f, 0.f, 90.f);
  path.AddArc(0.f, 20.f, 20.f, 20.f, 90.f, 90.f);
  path.CloseFigure();
  SolidBrush red{Color(kRed)};
  g.FillPath(&red, &path);
  EXPECT_EQ(PixelOf(b, 1, 1), 0u);
  EXPECT_EQ(PixelOf(b, 38, 38), 0u);
  EXPECT_EQ(PixelOf(b, 20, 20), kRed);
  EXPECT_EQ(PixelOf(b, 20, 1), kRed);
}

TEST(Shapes, ClipsIntersectAndSaveRestoreBringsThemBack) {
  Bitmap b(10, 10);
  Graphics g(&b);
  SolidBrush red{Color(kRed)};
  GraphicsState outer = g.Save();
  g.SetClip(Rect(0, 0, 5, 10), CombineModeIntersect);
  // The two clips leave 5 x 5 pixels, so (4, 4) is the last one painted.
  g.SetClip(Rect(0, 0, 10, 5), CombineModeIntersect);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  g.FillRectangle(&red, 0, 0, 10, 10);
  EXPECT_EQ(PixelOf(b, 4, 4), kRed);
  EXPECT_EQ(PixelOf(b, 5, 4), 0u);
  EXPECT_EQ(PixelOf(b, 4, 5), 0u);

  g.Restore(outer);
  // Restoring brings back the smoothing mode along with the clip.
  EXPECT_EQ(g.GetSmoothingMode(), SmoothingModeNone);
  Rect clip;
  g.GetClipBounds(&clip);
  EXPECT_EQ(clip, Rect(0, 0, 10, 10));
  EXPECT_EQ(g.Restore(outer), Ok);  // a state already restored changes nothing
}

TEST(Shapes, ClearIgnoresBlendingAndCanMakePixelsTransparent) {
  Bitmap b(2, 2);
  Graphics g(&b);
  g.Clear(Color(0xff00ff00));
  EXPECT_EQ(PixelOf(b, 1, 1), 0xff00ff00u);
  // Blending a transparent colour would leave the green in place; clearing must replace it.
  g.Clear(Color(0));
  EXPECT_EQ(PixelOf(b, 1, 1), 0u);
}
