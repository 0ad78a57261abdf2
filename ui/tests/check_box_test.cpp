/*
 * Tests UICheck2 by calling its mouse and paint handlers directly, with a FakeFrame in place of a
 * window. Presses are judged by the checked state and by the clicks that the delegate counts in
 * CheckBoxOwner. Painting goes to a canvas larger than or equal to the box, where an untouched
 * pixel stays transparent and shows how far the drawing reached.
 */
#include <gtest/gtest.h>
#include <ui/check_box.h>

#include "control_pixels.h"
#include "fake_frame.h"

namespace {

constexpr Gdiplus::ARGB kBoxRed = 0xffff0000, kBoxBlue = 0xff0000ff;

struct CheckBoxOwner {
  void Click() { ++clicks; }
  int clicks = 0;
};

}  // namespace

TEST(CheckBox, OnlyAPressAndReleaseInsideToggles) {
  struct Case {
    bool press;
    int upX, upY;
    bool toggles;
  } cases[] = {
      {true, 5, 5, true}, {true, 99, 23, true}, {true, 100, 5, false}, {true, 5, -1, false}, {false, 5, 5, false}};
  for (const Case& c : cases) {
    UIRefPtr<FakeFrame> frame(new FakeFrame);
    UIRefPtr<UICheck2> box(frame->Add<UICheck2>(1, nullptr, 10, 10, 100, 24));
    CheckBoxOwner owner;
    box->SetClickDelegate(UIDelegate<>(&owner, &CheckBoxOwner::Click));
    if (c.press) box->OnLButtonDown(5, 5);
    box->OnLButtonUp(c.upX, c.upY);
    EXPECT_EQ(box->IsChecked(), c.toggles) << c.upX << "," << c.upY;
    EXPECT_EQ(owner.clicks, c.toggles ? 1 : 0) << c.upX << "," << c.upY;
    EXPECT_FALSE(box->IsPressed());
    frame->Destroy();
  }
}

TEST(CheckBox, PictureIsCentredAndTheCaptionFollowsIt) {
  UIRefPtr<FakeFrame> frame(new FakeFrame);
  UIRefPtr<UICheck2> box(frame->Add<UICheck2>(1, SolidStrip(16, 16, {kBoxRed, kBoxBlue}), 0, 0, 120, 24));
  UICanvas bare(120, 24);
  box->OnPaint(bare);
  EXPECT_EQ(PixelAt(bare, 0, 3), 0u);
  // The picture is 16 high in a box of 24, so (24 - 16) / 2 = 4 rows stay free above it and it
  // fills rows 4 to 19.
  EXPECT_EQ(PixelAt(bare, 0, 4), kBoxRed);
  EXPECT_EQ(PixelAt(bare, 15, 19), kBoxRed);
  EXPECT_EQ(PixelAt(bare, 0, 20), 0u);
  EXPECT_EQ(DarkestRed(bare, 16, 0, 120, 24), 256) << "no text, only the picture";

  box->SetChecked(true);
  box->SetText(L"Remember me");
  UICanvas checked(120, 24);
  box->OnPaint(checked);
  // The checked state shows the second cell of the strip, the blue one.
  EXPECT_EQ(PixelAt(checked, 8, 12), kBoxBlue);
  EXPECT_EQ(DarkestRed(checked, 16, 0, 20, 24), 256) << "the caption starts at x 20";
  EXPECT_EQ(DarkestRed(checked, 20, 0, 26, 24), 0);
  frame->Destroy();
}

TEST(CheckBox, LongCaptionEndsInAnEllipsisInsideTheBox) {
  UIRefPtr<FakeFrame> frame(new FakeFrame);
  UIRefPtr<UICheck2> box(frame->Add<UICheck2>(1, nullptr, 0, 0, 60, 24));
  box->SetText(L"A caption far wider than its box");
  UICanvas cut(80, 24);
  box->OnPaint(cut);
  EXPECT_EQ(DarkestRed(cut, 60, 0, 80, 24), 256);
  UICanvas expected(80, 24);
  expected.DrawText(box->GetText(), kUITextColor, kTextVCenter | kTextEllipsis, 0, -1, 60, 24);
  UICanvas plain(80, 24);
  plain.DrawText(box->GetText(), kUITextColor, kTextVCenter, 0, -1, 60, 24);
  // Both comparisons are needed: the caption must equal the one drawn with the ellipsis flag, and
  // differ from the one without it, or the first match would prove nothing.
  bool sameAsExpected = true, sameAsPlain = true;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 80; ++x) {
      sameAsExpected = sameAsExpected && PixelAt(cut, x, y) == PixelAt(expected, x, y);
      sameAsPlain = sameAsPlain && PixelAt(cut, x, y) == PixelAt(plain, x, y);
    }
  EXPECT_TRUE(sameAsExpected);
  EXPECT_FALSE(sameAsPlain);
  frame->Destroy();
}

TEST(CheckBox, CaptionGivenAtConstructionAndPlacedLater) {
  UIRefPtr<FakeFrame> frame(new FakeFrame);
  UIRefPtr<UICheck2> box(frame->Add<UICheck2>(1, nullptr, L"静音"));
  EXPECT_EQ(box->GetText(), L"静音");
  EXPECT_EQ(box->GetRect(), UIRect{});
  // The last two numbers give the size; until this call the rectangle is empty.
  box->SetAnchors(10, 10, -1, -1, 80, 24);
  EXPECT_EQ(box->GetRect(), (UIRect{10, 10, 80, 24}));
  frame->Destroy();
}
