/*
 * Checks region arithmetic by probing single points and the bounding box.
 */
#include <win/gdi.h>

#include <gtest/gtest.h>

namespace {

TEST(Regions, CombineModes) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  // Right and bottom edges are exclusive, so the squares share 5 to 9 on both axes: (6, 6) is in
  // both, (2, 2) only in a, (12, 12) only in b, (12, 2) in neither.
  struct Case {
    int mode;
    POINT inside;
    POINT outside;
  } cases[] = {
      {RGN_AND, {6, 6}, {2, 2}},
      {RGN_OR, {12, 12}, {12, 2}},
      {RGN_DIFF, {2, 2}, {6, 6}},
      {RGN_XOR, {12, 12}, {6, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_NE(CombineRgn(out, a, b, c.mode), ERROR_REGION);
    EXPECT_TRUE(PtInRegion(out, c.inside.x, c.inside.y));
    EXPECT_FALSE(PtInRegion(out, c.outside.x, c.outside.y));
  }
  RECT box;
  CombineRgn(out, a, b, RGN_OR);
  EXPECT_EQ(GetRgnBox(out, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 15);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(out);
}

TEST(Regions, RoundRectCutsTheCornersOnly) {
  HRGN r = CreateRoundRectRgn(0, 0, 101, 51, 20, 20);
  EXPECT_FALSE(PtInRegion(r, 0, 0));
  // The last pixel of the 101 x 51 box, cut off by the rounding.
  EXPECT_FALSE(PtInRegion(r, 100, 50));
  EXPECT_TRUE(PtInRegion(r, 50, 0));
  EXPECT_TRUE(PtInRegion(r, 0, 25));
  EXPECT_TRUE(PtInRegion(r, 100, 25));
  RECT box;
  GetRgnBox(r, &box);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.right, 101);
  EXPECT_EQ(box.bottom, 51);
  DeleteObject(r);
}

}  // namespace
