/*
 * Assembles a speech bubble from ten pictures: four corners at natural size, four edges and a
 * centre stretched between them, and a tail on the left or right. It also computes line heights
 * for fonts.
 */
#include <gdiplus/font.h>
#include <gdiplus/image.h>
#include <gdiplus/text_measurer.h>
#include <ui/canvas.h>
#include <ui/talk_list.h>

namespace {

struct Size {
  int w = 0, h = 0;
};

Size SizeOf(Gdiplus::Image* image) {
  if (!image) return {};
  return {static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight())};
}

void Natural(UICanvas& canvas, Gdiplus::Image* image, int x, int y) {
  const Size s = SizeOf(image);
  canvas.DrawImage(x, y, s.w, s.h, 0, 0, s.w, s.h, image);
}

void Stretched(UICanvas& canvas, Gdiplus::Image* image, int x, int y, int w, int h) {
  const Size s = SizeOf(image);
  canvas.DrawImageStretched(x, y, w, h, 0, 0, s.w, s.h, image);
}

}  // namespace

float GetFontLineHeight(const Gdiplus::Font* font) {
  if (!font) return 0;
  // The measurer's line height is already em size x line spacing / em height; GDI+ applies the ratio once more.
  const float lineSpacing = Gdiplus::ActiveTextMeasurer().Measure(font->Spec(), L"A").height;
  // With a pixel size of 12 and a measured height of 15, the result is 15 * 15 / 12 = 18.75.
  return lineSpacing * lineSpacing / font->Spec().pixelSize;
}

void DrawTalkBubble(UICanvas& canvas, const TalkBubbleImages& p, bool left, int x, int y, int w, int h) {
  Size s[11];
  // Sizes are numbered from 1 while the pictures start at 0, so s[k] belongs to p[k - 1]; a
  // missing picture counts as 0 by 0.
  for (int k = 1; k <= 10; ++k) s[k] = SizeOf(p[k - 1]);
  canvas.SetAntiAlias(true);
  Natural(canvas, p[0], x, y);
  Stretched(canvas, p[3], x - 1, y + s[1].h, s[4].w, h - s[1].h - s[7].h);
  Natural(canvas, p[6], x - 1, y + h - s[7].h);
  // The top edge overlaps each corner by one pixel to hide the seams: with w 100 and corners 10
  // wide, it spans 9 to 91.
  Stretched(canvas, p[1], x + s[1].w - 1, y, w - s[1].w - s[3].w + 2, s[2].h);
  Natural(canvas, p[2], x + w - s[3].w, y);
  Stretched(canvas, p[5], x + w - s[6].w, y + s[3].h, s[6].w, h - s[3].h - s[9].h);
  // The tail is centred vertically: in a bubble 60 high, a 10-high tail starts at 25.
  Natural(canvas, p[9], left ? x : x + w - 20, y + h - h / 2 - s[10].h / 2);
  Natural(canvas, p[8], x + w - s[9].w + 2, y + h - s[9].h);
  Stretched(canvas, p[7], x + s[7].w - 2, y + h - s[8].h, w - s[7].w - s[9].w + 4, s[8].h);
  // The centre goes last and covers the part of the tail inside it.
  const int centreW = left ? w - s[1].w - s[3].w + 2 : w - s[7].w - s[9].w + 2;
  Stretched(canvas, p[4], x + s[7].w - 2, y + s[1].h, centreW, h - s[1].h - s[7].h);
  canvas.SetAntiAlias(false);
}
