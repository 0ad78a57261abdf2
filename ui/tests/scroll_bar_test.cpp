/*
 * Checks a vertical scroll bar's arithmetic between content, page, position and thumb, then its
 * reaction to wheel, drag and painting. The bar takes its place and size from the owning view, 50
 * by 102, which gives a track 100 pixels high and easy numbers. The range has to be set before a
 * position, since positions are held between 0 and content minus page.
 */
#include <gtest/gtest.h>
#include <ui/scroll_bar.h>

#include "control_pixels.h"
#include "fake_frame.h"

namespace {

// The owner of a bar: counts the repaints the bar asks of it.
class ScrolledView : public UIView {
 public:
  ScrolledView(const UIRefPtr<UIView>& parent) : UIView(parent, 1, 0, 0, 50, 102) {}
  void Invalidate() override { ++invalidations; }
  int invalidations = 0;
};

struct Fixture {
  // Members are initialised in the order they are declared, not in the order written here. Frame,
  // owner and bar must keep that order because each one is added to the one before.
  Fixture() : frame(new FakeFrame), owner(frame->Add<ScrolledView>()), bar(owner->Add<UIVScroll>(2, 5)) {}
  ~Fixture() { frame->Destroy(); }
  UIRefPtr<FakeFrame> frame;
  UIRefPtr<ScrolledView> owner;
  UIRefPtr<UIVScroll> bar;
};

}  // namespace

TEST(VScroll, SitsInsideTheParentsRightEdgeAndPlacesTheThumb) {
  Fixture f;
  EXPECT_EQ((UIRect{f.bar->GetX(), f.bar->GetY(), f.bar->GetWidth(), f.bar->GetHeight()}), (UIRect{41, 1, 8, 100}));
  struct Case {
    int content, page, position;
    UIRect thumb;
  } cases[] = {
      {500, 100, 0, {0, 0, 8, 20}}, {500, 100, 400, {0, 80, 8, 20}}, {200, 100, 100, {0, 50, 8, 50}},
      {1000, 10, 0, {0, 0, 8, 20}}, {1000, 10, 990, {0, 80, 8, 20}}, {100, 100, 0, {0, 0, 8, 100}},
  };
  // The thumb's height is track * page / content, but at least 20: 1000 and 10 would give 1. Its
  // top is position / (content - page) of the free track, so 400 of 400 puts a 20-high thumb at
  // 80.
  for (const Case& c : cases) {
    f.bar->SetRange(c.content, c.page);
    f.bar->SetPosition(c.position);
    f.bar->UpdateThumb();
    EXPECT_EQ(f.bar->GetThumb(), c.thumb) << c.content << "/" << c.page << " at " << c.position;
  }
}

TEST(VScroll, SetRangeKeepsThePositionInRange) {
  Fixture f;
  f.bar->SetRange(0, 100);
  // An empty content counts as 1.
  EXPECT_EQ(f.bar->GetContentHeight(), 1);
  EXPECT_EQ(f.bar->GetPosition(), 0);
  f.bar->SetRange(500, 100);
  f.bar->SetPosition(400);
  // The largest position is now 300 - 100 = 200, so 400 is pulled back. When the content is
  // shorter than the page, the limit is 0.
  f.bar->SetRange(300, 100);
  EXPECT_EQ(f.bar->GetPosition(), 200);
  EXPECT_GT(f.owner->invalidations, 0);
  f.bar->SetRange(50, 100);
  EXPECT_EQ(f.bar->GetPosition(), 0);
}

TEST(VScroll, WheelMovesByTheStepAndStopsAtTheEnds) {
  Fixture f;
  f.bar->SetRange(500, 100);
  struct Case {
    float steps;
    int position;
  } cases[] = {{1.0f, 5}, {0.1f, 5}, {-2.0f, 0}, {-1.0f, 0}, {100.0f, 400}, {1.0f, 400}};
  // The cases run on from one another. A full step is 5, a tenth of one is too little to move the
  // position, and 100 steps would reach 500 but stop at 400.
  for (const Case& c : cases) {
    f.bar->OnMouseWheel(0, 0, c.steps);
    EXPECT_EQ(f.bar->GetPosition(), c.position) << c.steps;
  }
  EXPECT_EQ(f.bar->GetThumb().y, 80);
}

TEST(VScroll, DragMovesThePositionWithTheThumb) {
  Fixture f;
  f.bar->SetRange(500, 100);
  f.bar->OnMouseMove(4, 50);  // no press: nothing
  EXPECT_EQ(f.bar->GetPosition(), 0);
  f.bar->OnLButtonDown(4, 10);
  // The pointer moves 20 pixels of the 80 the thumb can travel, a quarter of the 400 positions:
  // 100.
  f.bar->OnMouseMove(4, 30);
  EXPECT_EQ(f.bar->GetThumb().y, 20);
  EXPECT_EQ(f.bar->GetPosition(), 100);
  f.bar->OnMouseMove(4, 500);  // clamped to the bar, the thumb to its end
  EXPECT_EQ(f.bar->GetThumb().y, 80);
  EXPECT_EQ(f.bar->GetPosition(), 400);
  f.bar->OnLButtonUp(4, 500);
  f.bar->OnMouseMove(4, 0);
  EXPECT_EQ(f.bar->GetPosition(), 400);

  // The thumb now fills the track and has no travel, so a drag must leave the position at 0.
  f.bar->SetRange(100, 100);
  f.bar->OnLButtonDown(4, 10);
  f.bar->OnMouseMove(4, 90);
  EXPECT_EQ(f.bar->GetPosition(), 0);
}

TEST(VScroll, PaintsACapsuleOnlyWhenThereIsMoreThanAPage) {
  Fixture f;
  f.bar->SetRange(100, 100);
  UICanvas none(8, 100);
  f.bar->OnPaint(none);
  // An 8-bit channel ends at 255, so 256 cannot come from a painted pixel.
  EXPECT_EQ(DarkestRed(none, 0, 0, 8, 100), 256);

  f.bar->SetRange(500, 100);
  f.bar->SetPosition(200);
  f.bar->UpdateThumb();  // thumb at 40..60
  UICanvas canvas(8, 100);
  f.bar->OnPaint(canvas);
  EXPECT_EQ(PixelAt(canvas, 4, 50), 0xff9da7b0);
  EXPECT_EQ(PixelAt(canvas, 1, 50), 0xff9da7b0);
  EXPECT_EQ(PixelAt(canvas, 4, 30), 0u);
  EXPECT_EQ(PixelAt(canvas, 4, 70), 0u);
  EXPECT_LT(PixelAt(canvas, 0, 40) >> 24, 0x80u) << "rounded corner";
  EXPECT_LT(PixelAt(canvas, 7, 59) >> 24, 0x80u) << "rounded corner";
}
