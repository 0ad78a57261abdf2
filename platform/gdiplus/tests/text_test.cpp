/*
 * Checks font lookup, drawing and measuring of strings, with Chinese as well as Latin text. Sizes
 * from real fonts are compared with each other or within bounds, since exact values depend on the
 * installed faces. The last test puts a fixed measurer in place of Pango and can therefore expect
 * exact numbers.
 */
#include <gtest/gtest.h>

#include <gdiplus/graphics.h>
#include <gdiplus/text_measurer.h>

#include <iterator>
#include <utility>
#include <vector>

#include "pixels.h"

using namespace Gdiplus;

namespace {

// The right and bottom bounds are excluded, so neighbouring areas can share an edge without
// counting a pixel twice.
bool AnyInk(const Bitmap& b, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (AlphaOf(b, x, y) > 0) return true;
  return false;
}

}  // namespace

TEST(Fonts, WindowsFaceNamesResolveToAnInstalledFace) {
  // YaHei and SimSun are each asked for by their English and Chinese names, since programs use
  // both.
  for (const wchar_t* name : {L"Microsoft YaHei", L"微软雅黑", L"SimSun", L"宋体", L"Segoe UI"}) {
    FontFamily family(name);
    EXPECT_TRUE(family.IsAvailable()) << static_cast<int>(family.GetLastStatus());
  }
  EXPECT_EQ(FontFamily(L"No Such Face 123").GetLastStatus(), FontFamilyNotFound);
  EXPECT_EQ(FontFamily(L"").GetLastStatus(), FontFamilyNotFound);
  EXPECT_TRUE(FontFamily::GenericSansSerif()->IsAvailable());
}

TEST(Fonts, PixelAndPointSizes) {
  FontFamily family(L"SimSun");
  EXPECT_FLOAT_EQ(Font(&family, 12, FontStyleRegular, UnitPixel).Spec().pixelSize, 12.f);
  // At 96 dots per inch, 9 points are 9 * 96 / 72 = 12 pixels.
  EXPECT_FLOAT_EQ(Font(&family, 9, FontStyleRegular, UnitPoint).Spec().pixelSize, 12.f);
  EXPECT_EQ(Font(&family, 0, FontStyleRegular, UnitPixel).GetLastStatus(), InvalidParameter);
}

TEST(Text, ChineseTextIsDrawnInsideItsClippedRectangle) {
  Bitmap b(200, 40);
  Graphics g(&b);
  Font font(L"Microsoft YaHei", 14, FontStyleRegular, UnitPixel);
  SolidBrush black(Color(0xff000000));
  StringFormat f(StringFormat::GenericTypographic());
  // This replaces the flags the typographic format came with instead of adding to them.
  f.SetFormatFlags(StringFormatFlagsNoWrap);
  // Sixteen characters of 14 pixels need about 224 pixels, far more than the 50 given, so
  // unclipped text would leave ink right of column 60.
  g.DrawString(L"呼叫网管呼叫网管呼叫网管呼叫网管", -1, &font, RectF(10, 10, 50, 20), &f, &black);
  EXPECT_TRUE(AnyInk(b, 10, 10, 60, 30));
  EXPECT_FALSE(AnyInk(b, 60, 0, 200, 40));
  EXPECT_FALSE(AnyInk(b, 0, 0, 10, 40));
}

TEST(Text, MeasureFollowsTrailingSpaceFlagAndAlignment) {
  Bitmap b(1, 1);
  Graphics g(&b);
  Font font(L"SimSun", 14, FontStyleRegular, UnitPixel);
  StringFormat plain(StringFormat::GenericTypographic());
  StringFormat spaces(StringFormat::GenericTypographic());
  // The existing flags are kept, so the two formats differ only in measuring trailing spaces.
  spaces.SetFormatFlags(spaces.GetFormatFlags() | StringFormatFlagsMeasureTrailingSpaces);
  RectF a, withSpaces, onlySpace;
  g.MeasureString(L"ab  ", -1, &font, PointF(0, 0), &plain, &a);
  g.MeasureString(L"ab  ", -1, &font, PointF(0, 0), &spaces, &withSpaces);
  g.MeasureString(L" ", -1, &font, PointF(0, 0), &plain, &onlySpace);
  EXPECT_GT(a.Width, 5.f);
  EXPECT_GT(withSpaces.Width, a.Width + 3.f);
  // A lone space counts as trailing and has no width, but still takes up a line's height.
  EXPECT_EQ(onlySpace.Width, 0.f);
  EXPECT_GT(onlySpace.Height, 10.f);

  StringFormat centred(StringFormat::GenericTypographic());
  centred.SetAlignment(StringAlignmentCenter);
  centred.SetLineAlignment(StringAlignmentCenter);
  RectF box;
  g.MeasureString(L"ab", -1, &font, RectF(0, 0, 100, 50), &centred, &box);
  // The box is centred in 100 x 50, so its middle is near (50, 25) whatever the font's own size.
  EXPECT_NEAR(box.X + box.Width / 2, 50.f, 1.f);
  EXPECT_NEAR(box.Y + box.Height / 2, 25.f, 1.f);
}

TEST(Text, WrappingGivesMoreLinesAndTheLineLimitDropsPartialOnes) {
  Bitmap b(1, 1);
  Graphics g(&b);
  Font font(L"SimSun", 14, FontStyleRegular, UnitPixel);
  StringFormat f(StringFormat::GenericTypographic());
  RectF one, wrapped, limited;
  INT lines = 0;
  g.MeasureString(L"呼叫网管", -1, &font, PointF(0, 0), &f, &one);
  // The width holds the first four characters with 1 pixel to spare, so the eight characters break
  // into two lines. The height of 0 sets no limit.
  g.MeasureString(L"呼叫网管呼叫网管", -1, &font, RectF(0, 0, one.Width + 1, 0), &f, &wrapped, nullptr, &lines);
  EXPECT_EQ(lines, 2);
  EXPECT_NEAR(wrapped.Height, 2 * one.Height, 1.f);
  // One and a half lines of height fit one whole line; the half line must not be counted.
  g.MeasureString(L"呼叫网管呼叫网管", -1, &font, RectF(0, 0, one.Width + 1, one.Height * 1.5f), &f, &limited, nullptr,
                  &lines);
  EXPECT_EQ(lines, 1);
}

// Layouts are kept and reused between calls: each font, size, style, width and format keeps its own.
TEST(Text, TheSameTextKeepsItsOwnLayoutForEachFontWidthAndFormat) {
  Bitmap b(1, 1);
  Graphics g(&b);
  Font regular(L"Microsoft YaHei", 14, FontStyleRegular, UnitPixel);
  Font bold(L"Microsoft YaHei", 14, FontStyleBold, UnitPixel);
  Font larger(L"Microsoft YaHei", 20, FontStyleRegular, UnitPixel);
  StringFormat wraps(StringFormat::GenericTypographic());
  StringFormat oneLine(StringFormat::GenericTypographic());
  oneLine.SetFormatFlags(StringFormatFlagsNoWrap);
  const wchar_t* text = L"呼叫网管 call the desk";
  struct Case {
    const Font* font;
    float width;
    const StringFormat* format;
  };
  // Neighbouring cases share most of their settings, so a cache key lacking the width, format,
  // style or size would return another case's layout. A width of 0 means no limit.
  const Case cases[] = {{&regular, 0, &wraps}, {&regular, 60, &wraps}, {&regular, 60, &oneLine},
                        {&bold, 0, &wraps},    {&larger, 0, &wraps},   {&regular, 90, &wraps}};
  std::vector<std::pair<RectF, INT>> first;
  // The first pass records each result; the second repeats the same requests, now that layouts for
  // all the cases have been made, and must get equal boxes and line counts.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      RectF box;
      INT lines = 0;
      g.MeasureString(text, -1, cases[i].font, RectF(0, 0, cases[i].width, 0), cases[i].format, &box, nullptr, &lines);
      if (pass == 0)
        first.emplace_back(box, lines);
      else
        EXPECT_TRUE(box == first[i].first && lines == first[i].second) << "case " << i;
    }
  EXPECT_EQ(first[0].second, 1);
  EXPECT_GT(first[1].second, 1);  // wrapped in 60 pixels
  EXPECT_EQ(first[2].second, 1);  // the same width without wrapping
  // With 90 pixels instead of 60, the same text needs fewer lines.
  EXPECT_LT(first[5].second, first[1].second);
  EXPECT_GT(first[4].first.Width, first[0].first.Width);  // the larger size
}

TEST(Text, FixedMeasurerServesSingleLineMeasurement) {
  FixedTextMeasurer fixed(7, 12, 16);
  // Declared after the measurer, the scope ends first, so the thread never points at a destroyed
  // measurer.
  ScopedTextMeasurer scope(fixed);
  Bitmap b(1, 1);
  Graphics g(&b);
  Font font(L"SimSun", 14, FontStyleRegular, UnitPixel);
  RectF box;
  g.MeasureString(L"a呼", -1, &font, PointF(3, 4), StringFormat::GenericTypographic(), &box);
  // The narrow letter adds 7 and the wide character 12, giving 19; the height is the fixed line of
  // 16, and the origin is the given point.
  EXPECT_EQ(box, RectF(3, 4, 19, 16));
}
