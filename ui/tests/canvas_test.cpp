/*
 * Checks what UICanvas leaves in its bitmap by drawing on small canvases and reading pixels back.
 * Tests build their own canvases, so no clip, origin or smoothing mode carries over from one to
 * the next. A pixel that nothing touched reads as 0, fully transparent, and the tests use that to
 * find where a shape, a clip or an image ends.
 */
#include <gtest/gtest.h>
#include <ui/canvas.h>

#include <memory>

using Gdiplus::ARGB;

namespace {

ARGB At(const UICanvas& c, int x, int y) {
  Gdiplus::Color color;
  c.GetBitmap()->GetPixel(x, y, &color);
  return color.GetValue();
}

constexpr ARGB kCanvasBlue = 0xff2f8fdd;

std::unique_ptr<Gdiplus::Bitmap> Solid(int w, int h, ARGB color) {
  auto b = std::make_unique<Gdiplus::Bitmap>(w, h);
  Gdiplus::Graphics g(b.get());
  g.Clear(Gdiplus::Color(color));
  return b;
}

}  // namespace

TEST(Canvas, FillRectFollowsTheSmoothingMode) {
  UICanvas aliased(12, 12);
  aliased.FillRect(kCanvasBlue, 2, 2, 6, 6);
  EXPECT_EQ(At(aliased, 2, 2), kCanvasBlue);
  // A width of 6 from 2 covers pixels 2 to 7, so 7 is the last one painted and 8 the first left
  // alone.
  EXPECT_EQ(At(aliased, 7, 7), kCanvasBlue);
  EXPECT_EQ(At(aliased, 8, 8), 0u);

  UICanvas smooth(12, 12);
  smooth.SetAntiAlias(true);
  smooth.FillRect(kCanvasBlue, 2, 2, 6, 6);  // the rectangle inset by half a pixel, one pixel smaller
  EXPECT_EQ(At(smooth, 4, 4), kCanvasBlue);
  EXPECT_EQ(At(smooth, 8, 8), 0u);
}

TEST(Canvas, OriginMovesDrawingAndRestoreBringsItBack) {
  UICanvas c(20, 20);
  c.Save();
  c.SetOrigin(10, 10);
  c.ClipRect(0, 0, 5, 5);
  c.FillRect(kCanvasBlue, 0, 0, 10, 10);
  c.Restore();
  // The clip counts from the moved origin: 5 pixels from 10 leave 10 to 14, although the fill
  // alone would reach 19.
  EXPECT_EQ(At(c, 10, 10), kCanvasBlue);
  EXPECT_EQ(At(c, 15, 15), 0u);  // clipped
  EXPECT_EQ(c.GetOriginX(), 0);
  c.Restore();  // an empty stack changes nothing
  EXPECT_EQ(c.GetOriginX(), 0);
  c.FillRect(kCanvasBlue, 15, 15, 2, 2);  // the clip went with the restore
  EXPECT_EQ(At(c, 15, 15), kCanvasBlue);
}

TEST(Canvas, ImageOpacity) {
  auto image = Solid(4, 4, kCanvasBlue);
  struct Case {
    int opacity;
    int alpha;
  } cases[] = {{255, 255}, {128, 128}, {0, 0}};
  for (const Case& k : cases) {
    UICanvas c(4, 4);
    c.DrawImageAlpha(k.opacity, 0, 0, 4, 4, image.get());
    // The top byte of an ARGB value is its alpha; the tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(static_cast<int>(At(c, 1, 1) >> 24), k.alpha, 1) << k.opacity;
  }
  UICanvas c(4, 4);
  c.DrawImageAlpha(255, 0, 0, 4, 4, image.get());
  EXPECT_EQ(At(c, 2, 2), kCanvasBlue);
  c.DrawImageAlpha(255, 0, 0, 4, 4, nullptr);  // nothing, no crash
}

TEST(Canvas, CentredImageUsesIntegerHalves) {
  auto image = Solid(3, 3, kCanvasBlue);
  UICanvas c(10, 10);
  c.DrawImageCentered(image.get(), 0, 0, 8, 8);  // (8 - 3) / 2 = 2
  EXPECT_EQ(At(c, 2, 2), kCanvasBlue);
  EXPECT_EQ(At(c, 1, 1), 0u);
  EXPECT_EQ(At(c, 4, 4), kCanvasBlue);
  EXPECT_EQ(At(c, 5, 5), 0u);
}

TEST(Canvas, GdiTextDrawsInsideTheClip) {
  UICanvas c(120, 40);
  c.ClipRect(0, 0, 60, 40);
  c.DrawTextGdiLine(L"呼叫网管呼叫网管呼叫网管", 0xff000000, 0xffffffff, nullptr, 2, 2, 116, 30);
  bool inkInside = false, inkOutside = false;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      // Any alpha above 0 counts as ink, so even a faint smoothed edge beyond x 59 would fail the
      // test.
      if ((At(c, x, y) >> 24) == 0) continue;
      (x < 60 ? inkInside : inkOutside) = true;
    }
  EXPECT_TRUE(inkInside);
  EXPECT_FALSE(inkOutside);
}
