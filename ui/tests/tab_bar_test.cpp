/*
 * Drives a bar of tabs with presses, moves and direct calls, then checks the selected tab, the
 * keys reported to the owner, the repaints asked of the frame and the painted pixels. At a height
 * of 62 the tabs are 160 wide and lie below a title strip, so tab i spans x from 160 * i. Each
 * picture is one solid colour, so a single pixel shows which cell and state was drawn.
 */
#include <gtest/gtest.h>
#include <ui/tab_bar.h>
#include <win/input.h>

#include <vector>

#include "control_pixels.h"
#include "fake_frame.h"

namespace {

constexpr Gdiplus::ARGB kCell0 = 0xffff0000, kCell1 = 0xff00ff00, kCell2 = 0xff0000ff;
constexpr Gdiplus::ARGB kSelected = 0xff101010, kHover = 0xff202020, kBadge = 0xffcc0000;

// Keeps the reported keys in order, so a test sees both which tabs were reported and how often.
struct TabOwner {
  void Switched(int key) { keys.push_back(key); }
  std::vector<int> keys;
};

// A 640 x 62 bar with monitor, call and broadcast tabs (keys 5, 1, 2), painted from solid pictures.
struct Bar {
  Bar() : frame(new FakeFrame(640, 100)), bar(frame->Add<UITopTab>(1116, L"seat 1")) {
    bar->SetRect(0, 0, 640, 62);
    bar->Layout();
    bar->SetTabImages(SolidStrip(160, 40, {kCell0, kCell1, kCell2}), SolidStrip(160, 40, {kHover, kHover, kHover}),
                      SolidStrip(160, 40, {kSelected, kSelected, kSelected}));
    bar->SetBadgeImage(SolidStrip(20, 16, {kBadge}));
    bar->AddTab(5, L"monitor", 0);
    bar->AddTab(1, L"calls", 1);
    bar->AddTab(2, L"broadcast", 0);
    bar->SetTabChangedDelegate(UIDelegate<int>(&owner, &TabOwner::Switched));
  }
  // The body runs before any member is destroyed, so the frame's views go while owner, which the
  // delegate points to, is still alive.
  ~Bar() { frame->Destroy(); }
  UIRefPtr<FakeFrame> frame;
  UIRefPtr<UITopTab> bar;
  TabOwner owner;
};

// The leftmost column in the rectangle holding a light (text) pixel.
int LeftmostLight(const UICanvas& canvas, int x0, int y0, int x1, int y1) {
  // Goes column by column, so the first hit is the leftmost. It looks at the green channel, which
  // is 0 in the badge colour and high in light text.
  for (int x = x0; x < x1; ++x)
    for (int y = y0; y < y1; ++y)
      if (((PixelAt(canvas, x, y) >> 8) & 0xff) > 0x80) return x;
  return -1;
}

}  // namespace

TEST(TopTab, MetricsScaleWithTheHeight) {
  Bar b;
  EXPECT_EQ(b.bar->GetTitle(), L"QelvoOrvessa控制台  seat 1");
  EXPECT_EQ((std::vector<int>{b.bar->GetTabWidth(), b.bar->GetTabTop(), b.bar->GetFontSize()}),
            (std::vector<int>{160, 22, 16}));
  b.bar->SetRect(0, 0, 640, 93);
  // The measures follow the new height after Layout: 93 is 1.5 times 62, so 160, 22 and 16 become
  // 240, 33 and 24.
  b.bar->Layout();
  EXPECT_EQ((std::vector<int>{b.bar->GetTabWidth(), b.bar->GetTabTop(), b.bar->GetFontSize()}),
            (std::vector<int>{240, 33, 24}));
}

TEST(TopTab, PressSwitchesTabsAndClearsTheirDots) {
  Bar b;
  struct Case {
    int x, y;
    int selected;
    std::vector<int> keys;
    int repaints;
    bool caption;
  } cases[] = {
      {10, 22, 0, {}, 0, true},     // title strip: nothing, not even a repaint
      {10, 30, 0, {}, 1, false},    // the selected tab: no delegate
      {170, 30, 1, {1}, 1, false},  // the call tab: its dot goes
      {500, 30, 1, {1}, 1, true},   // beyond the last tab: a repaint only
      {330, 61, 2, {1, 2}, 1, false},
  };
  // One bar serves all cases, so the keys pile up from case to case, while repaints are counted
  // for each case alone.
  for (const Case& c : cases) {
    const int before = b.frame->invalidations;
    b.bar->OnLButtonDown(c.x, c.y);
    b.bar->OnLButtonUp(c.x, c.y);
    EXPECT_EQ(b.bar->GetSelected(), c.selected) << c.x << "," << c.y;
    EXPECT_EQ(b.owner.keys, c.keys) << c.x << "," << c.y;
    EXPECT_EQ(b.frame->invalidations - before, c.repaints) << c.x << "," << c.y;
    EXPECT_EQ(b.bar->IsCaptionAt(c.x, c.y), c.caption) << c.x << "," << c.y;
  }
  EXPECT_EQ(b.bar->GetTabs()[1].dot, 0);
  b.bar->SetTabDot(5, 1);
  // Selects by key, not by index, and clears the dot as a press does, but does not call the
  // delegate: the keys stay {1, 2}.
  b.bar->SelectTab(5);
  EXPECT_EQ(b.bar->GetSelected(), 0);
  EXPECT_EQ(b.bar->GetTabs()[0].dot, 0);
  EXPECT_EQ(b.owner.keys, (std::vector<int>{1, 2}));
}

TEST(TopTab, HoverAndCursorFollowThePointer) {
  Bar b;
  struct Case {
    int x, y;
    int hover;
    LPCWSTR cursor;
  } cases[] = {
      {10, 5, UITopTab::kHoverTitle, IDC_HAND},
      {200, 40, 1, IDC_HAND},
      {600, 40, -1, IDC_ARROW},
      {600, 10, UITopTab::kHoverTitle, IDC_HAND},
  };
  for (const Case& c : cases) {
    b.bar->OnMouseMove(c.x, c.y);
    EXPECT_EQ(b.bar->GetHover(), c.hover) << c.x << "," << c.y;
    b.bar->OnSetCursor(c.x, c.y);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, c.cursor)) << c.x << "," << c.y;
  }
  const int before = b.frame->invalidations;
  b.bar->OnMouseMove(600, 11);  // unchanged: no repaint
  b.bar->OnMouseLeave();
  EXPECT_EQ(b.bar->GetHover(), -1);
  // The single repaint comes from the leave, which changes the hover from the title to -1.
  EXPECT_EQ(b.frame->invalidations - before, 1);
}

TEST(TopTab, PaintsEachTabFromItsCellAndState) {
  Bar b;
  b.bar->RemoveAllTabs();
  b.bar->AddTab(7, L"other", 0);      // cell 0
  b.bar->AddTab(2, L"broadcast", 0);  // cell 2
  b.bar->AddTab(1, L"calls", 0);      // hover
  b.bar->AddTab(2, L"again", 0);
  b.bar->OnMouseMove(400, 40);  // over the third tab
  b.bar->SelectTab(2);          // the first tab with key 2
  UICanvas canvas(640, 62);
  b.bar->OnPaint(canvas);
  EXPECT_EQ(PixelAt(canvas, 80, 40), kCell0);
  EXPECT_EQ(PixelAt(canvas, 240, 40), kSelected);
  EXPECT_EQ(PixelAt(canvas, 400, 40), kHover);
  // This tab shares key 2 with the selected one but is drawn in its normal state. Its cell follows
  // the key, since it is the fourth tab and shows cell 2.
  EXPECT_EQ(PixelAt(canvas, 560, 40), kCell2);
  EXPECT_EQ(PixelAt(canvas, 600, 10), 0xff353840) << "title strip";
}

TEST(TopTab, BadgeShowsTheCountOnTheSecondTab) {
  // The second tab ends at 480 - 160 = 320. The badge is 20 wide and keeps 5 pixels from that
  // edge, so it starts at x = 295.
  const int bx = 480 - 160 - 20 - 5;
  struct Case {
    int count;
    bool drawn;
    bool grown;
  } cases[] = {{-3, false, false}, {0, false, false}, {4, true, false}, {42, true, false}, {150, true, true}};
  int leftOfOneDigit = -1, leftOfTwoDigits = -1;
  for (const Case& c : cases) {
    // A new bar for each count, so nothing carries over from the last one. A count of -3 reads
    // back as no less than 0 and draws nothing.
    Bar b;
    b.bar->SetBadgeCount(c.count);
    EXPECT_GE(b.bar->GetBadgeCount(), 0);
    UICanvas canvas(640, 62);
    b.bar->OnPaint(canvas);
    EXPECT_EQ(PixelAt(canvas, bx + 1, 39) == kBadge, c.drawn) << c.count;
    // This column is past the normal 20-pixel badge, so only the enlarged badge for 150 reaches
    // it.
    EXPECT_EQ(PixelAt(canvas, bx + 23, 44) == kBadge, c.grown) << c.count;
    if (c.count == 4) leftOfOneDigit = LeftmostLight(canvas, bx, 23, bx + 20, 41);
    if (c.count == 42) leftOfTwoDigits = LeftmostLight(canvas, bx, 23, bx + 20, 41);
  }
  // Also catches the -1 that stands for no light pixel found.
  ASSERT_GE(leftOfTwoDigits, bx + 2);
  EXPECT_EQ(leftOfOneDigit - leftOfTwoDigits, 3) << "one digit starts at bx + 5, two at bx + 2";
}
