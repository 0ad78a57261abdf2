/*
 * Checks popup menus, icon menus and the self-hiding tip: size, placement, hit testing, painting
 * and the ways they close. Sizes and hits are read by plain calls. TrackPopup runs its own message
 * loop and returns the chosen id or -1, so the tests hand During a function beforehand; it runs
 * while the menu is up and has to end it by a click, Esc or a deactivation, or the call would not
 * return. Tips have no such loop, so their tests pump messages themselves.
 */
#include <gdiplus/image.h>
#include <ui/fonts.h>
#include <ui/menu.h>
#include <win/clock.h>
#include <win/display.h>

#include "frame_fixture.h"

namespace {

int TextWidth(const std::wstring& text) {
  // A one-pixel canvas is enough, since it is only measured on. The expected widths thus follow
  // the font present on the machine instead of fixed numbers.
  UICanvas scratch(1, 1);
  std::unique_ptr<Gdiplus::Font> font(CreateUIFont(12, false));
  return scratch.MeasureText(font.get(), text).Width;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

class Popups : public FrameTest {
 protected:
  // The windows are destroyed before the references go and before the base tears down its own. The
  // casts give both pointers one type for the list.
  void TearDown() override {
    for (UIMenu* m : {static_cast<UIMenu*>(menu.get()), static_cast<UIMenu*>(tip.get())})
      if (m) m->Destroy();
    menu.Reset();
    tip.Reset();
    FrameTest::TearDown();
  }

  UIRefPtr<UIMenu> menu{new UIMenu()};
  UIRefPtr<UIAirTip> tip{new UIAirTip()};
};

TEST_F(Popups, MeasuresItemsAndSeparators) {
  const std::wstring narrow = L"ab", wide = L"a much longer line of menu text";
  // The two texts must lie on either side of the 90-pixel minimum, or the width checks below would
  // not tell the minimum from the measured width.
  ASSERT_LT(TextWidth(narrow) + 30, 90);
  ASSERT_GT(TextWidth(wide) + 30, 90);
  UIRefPtr<UIPopMenu> pop(new UIPopMenu());
  // Without items a menu still has its least width, 30 + 90 = 120, but no height.
  RECT r = menu->PlacePopup(10, 10);
  EXPECT_EQ(Width(r), 120);
  EXPECT_EQ(Height(r), 0);
  r = pop->PlacePopup(10, 10);
  EXPECT_EQ(Width(r), 125);
  EXPECT_EQ(Height(r), 0);

  menu->AddItem(narrow, 1);
  EXPECT_EQ(Width(menu->PlacePopup(10, 10)), 30 + 90);
  menu->AddItem(wide, 2);
  r = menu->PlacePopup(10, 10);
  EXPECT_EQ(Width(r), 30 + TextWidth(wide) + 30);
  // Two items of 26 rows each. The size is worked out anew at each placing, so the item added
  // since the last call counts.
  EXPECT_EQ(Height(r), 52);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);

  pop->AddItem(L"one", 1, nullptr);
  pop->AddSeparator();
  pop->AddItem(L"two", 2, nullptr);
  EXPECT_EQ(Height(pop->PlacePopup(10, 10)), 26 + 3 + 26);
}

TEST_F(Popups, OpensLeftAndAboveThePointWhereItWouldNotFit) {
  // A fixed work area keeps the expected rectangles independent of the real screen.
  win::SetWorkArea(RECT{0, 0, 1920, 1040});
  menu->AddItem(L"x", 1);
  // The menu is 120 by 26. At x 1870 it would reach 1990, past 1920, so it opens leftwards from
  // 1750; at y 1030 it would reach 1056, past 1040, so its top goes up to 1004. At the corner both
  // happen.
  struct Case {
    int x, y;
    RECT want;
  } cases[] = {
      {100, 100, {100, 100, 220, 126}},
      {1870, 100, {1750, 100, 1870, 126}},  // 50 pixels from the right edge
      {100, 1030, {100, 1004, 220, 1030}},
      {1920, 1040, {1800, 1014, 1920, 1040}},
  };
  for (const Case& c : cases) {
    const RECT r = menu->PlacePopup(c.x, c.y);
    EXPECT_TRUE(::EqualRect(&r, &c.want)) << c.x << "," << c.y << " -> " << r.left << "," << r.top;
  }
}

TEST_F(Popups, HitTestSkipsSeparatorsAndFirstRows) {
  UIRefPtr<UIPopMenu> pop(new UIPopMenu());
  pop->AddItem(L"one", 7, nullptr);
  pop->AddSeparator();
  pop->AddItem(L"two", 8, nullptr);
  // The items take rows 0 to 25 and 29 to 54, the separator 26 to 28. An item's first row belongs
  // to no item, so hits start at 1 and 30. The separator keeps its place in the count, which makes
  // the second item index 2.
  struct Case {
    int y, index;
  } cases[] = {{-5, -1}, {0, -1},  {1, 0},  {25, 0}, {26, -1}, {27, -1},
               {28, -1}, {29, -1}, {30, 2}, {54, 2}, {55, -1}, {80, -1}};
  for (const Case& c : cases) EXPECT_EQ(pop->ItemAt(c.y), c.index) << "y " << c.y;
}

TEST_F(Popups, TrackPopupReturnsTheChosenIdEvenZero) {
  frame = MakeFrame(100, 100);
  menu->AddItem(L"zero", 0);
  menu->AddItem(L"five", 5);
  // The clicks fall 10 and 40 rows below the menu's top, in the first and second item. An id of 0
  // is a real choice and must stay distinct from -1. The second row opens the same menu again
  // after it was hidden.
  struct Case {
    int clickY;
    int want;
  } cases[] = {{10, 0}, {40, 5}};
  for (const Case& c : cases) {
    During([&] {
      win::InjectMouseMove(310, 300 + c.clickY);
      win::InjectMouseButton(win::MouseButton::Left, true);
      win::InjectMouseButton(win::MouseButton::Left, false);
    });
    EXPECT_EQ(UIMenu::TrackPopup(menu.get(), 300, 300), c.want);
    EXPECT_FALSE(menu->IsShown());
    EXPECT_FALSE(::IsWindowVisible(menu->m_hWnd)) << "hidden, not destroyed";
  }
}

TEST_F(Popups, TrackPopupEndsWithMinusOneWhenAnotherWindowTakesTheFocus) {
  // The frame covers 100 to 200 both ways, so the click at (150, 150) hits it and misses the menu
  // at 400.
  frame = MakeFrame(100, 100);
  menu->AddItem(L"one", 1);
  During([] {
    win::InjectMouseMove(150, 150);
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
  });
  EXPECT_EQ(UIMenu::TrackPopup(menu.get(), 400, 400), -1);
  EXPECT_FALSE(::IsWindowVisible(menu->m_hWnd));
}

// A click on the bare desktop (no window under it) and Esc end the menu without a choice, and the
// window beneath takes no click.
TEST_F(Popups, TrackPopupEndsWithMinusOneAtAClickOnTheDesktopOrEsc) {
  frame = MakeFrame(300, 300);
  // The probe fills the frame and the menu opens above it, so a click that leaked through to the
  // frame would be recorded here.
  UIRefPtr<ProbeView> probe(frame->Add<ProbeView>(1, 0, 0, 300, 300));
  menu->AddItem(L"one", 1);
  const struct Case {
    const char* name;
    std::function<void()> end;
  } cases[] = {
      {"a click on the desktop",
       [] {
         win::InjectMouseMove(1500, 900);
         win::InjectMouseButton(win::MouseButton::Left, true);
         win::InjectMouseButton(win::MouseButton::Left, false);
       }},
      {"Esc",
       [] {
         win::InjectKey(VK_ESCAPE, true);
         win::InjectKey(VK_ESCAPE, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    During(c.end);
    EXPECT_EQ(UIMenu::TrackPopup(menu.get(), 150, 150), -1);
    EXPECT_FALSE(::IsWindowVisible(menu->m_hWnd));
    EXPECT_TRUE(probe->Only("down").empty());
  }
}

TEST_F(Popups, TrackPopupEndsWhenTheProgramLosesTheForeground) {
  menu->AddItem(L"one", 1);
  During([] { win::InjectDeactivate(); });
  EXPECT_EQ(UIMenu::TrackPopup(menu.get(), 400, 400), -1);
}

TEST_F(Popups, HoveredItemIsHighlightedAndAClickOffTheItemsDoesNothing) {
  menu->AddItem(L"one", 1);
  menu->AddItem(L"two", 2);
  int result = 0;
  During([&] {
    win::InjectMouseMove(310, 340);  // over "two"
    // Without this pump the move would still be queued and the picture would show the menu before
    // the highlight.
    FrameTest::Pump();
    const win::Image shot = win::GetPresentedImage(menu->m_hWnd);
    EXPECT_EQ(shot.At(60, 40), 0xff2a89e0u) << "hover fill";
    EXPECT_EQ(shot.At(60, 20), 0xffffffffu) << "the other item stays white";
    EXPECT_EQ(shot.At(60, 0), 0xff2a89ccu) << "outline";
    win::InjectMouseMove(310, 326);  // the first row of "two" hits nothing
    win::InjectMouseButton(win::MouseButton::Left, true);
    win::InjectMouseButton(win::MouseButton::Left, false);
    FrameTest::Pump();
    // The state is stored while the menu is up, because it is hidden by the time TrackPopup
    // returns. The click chose no item, so the deactivation below has to end the loop.
    result = menu->IsShown() ? 1 : 0;
    EXPECT_EQ(menu->GetHoverIndex(), -1);
    win::InjectDeactivate();
  });
  UIMenu::TrackPopup(menu.get(), 300, 300);
  EXPECT_EQ(result, 1) << "still shown after a click on no item";
}

TEST_F(Popups, TipHidesByItself3000MsAfterShowing) {
  frame = MakeFrame(100, 100);
  tip->SetText(L"first");
  // The second text replaces the first instead of adding a line, so one item remains.
  tip->SetText(L"hint");
  ASSERT_EQ(tip->GetItems().size(), 1u);
  EXPECT_EQ(tip->GetItems()[0].id, 1);
  tip->ShowAt(500, 500);
  Pump();
  EXPECT_TRUE(tip->IsShown());
  EXPECT_TRUE(::IsWindowVisible(tip->m_hWnd));
  // Real time runs on beside the moved clock: half-way leaves a slow machine room to spare.
  ClockAdvance(1500);
  Pump();
  EXPECT_TRUE(tip->IsShown());
  ClockAdvance(1500);
  Pump();
  EXPECT_FALSE(tip->IsShown());
  EXPECT_FALSE(::IsWindowVisible(tip->m_hWnd));
  EXPECT_FALSE(tip->HasTimer(tip.get(), kPopupTimerId));
}

// A tip comes up under the pointer while the user may be typing: the keys stay where they went.
TEST_F(Popups, ATipShownWhileTypingLeavesTheKeysWithTheWindowTyped) {
  frame = MakeFrame(300, 200);
  auto input = frame->Add<ProbeView>(1, 10, 10, 200, 30);
  // The click gives the input view the focus, which the tip must then leave alone. The point is in
  // the frame's client coordinates, unlike the tip's place below, which is on the screen.
  ClickAt(20, 20);
  Pump();
  ASSERT_EQ(frame->GetFocusView().get(), input.get());
  tip->SetText(L"hint");
  tip->ShowAt(150, 130);
  Pump();
  ASSERT_TRUE(::IsWindowVisible(tip->m_hWnd));
  EXPECT_EQ(::GetActiveWindow(), frame->m_hWnd);
  win::InjectKey('A', true);
  win::InjectKey('A', false);
  Pump();
  // The key went to the frame's focused view; 65 is the code of A.
  EXPECT_EQ(input->Only("key"), std::vector<std::string>{"key65"});
  EXPECT_TRUE(tip->IsShown()) << "the tip hides at its time or a click, not at a key";
}

TEST_F(Popups, TipHidesAtAClickOnItsLine) {
  tip->SetText(L"hint");
  tip->ShowAt(500, 500);
  Pump();
  win::InjectMouseMove(510, 510);
  win::InjectMouseButton(win::MouseButton::Left, true);
  win::InjectMouseButton(win::MouseButton::Left, false);
  Pump();
  EXPECT_FALSE(tip->IsShown());
}

TEST_F(Popups, PopMenuPaintsIconColumnAndOwnsItsIcons) {
  UIRefPtr<UIPopMenu> pop(new UIPopMenu());
  // The menu takes over the bitmaps, so the test does not delete them; RemoveAll and Destroy below
  // are the two ways their items go.
  pop->AddItem(L"one", 1, new Gdiplus::Bitmap(8, 8));
  pop->AddSeparator();
  pop->AddItem(L"two", 2, new Gdiplus::Bitmap(8, 8));
  During([&] {
    FrameTest::Pump();
    const win::Image shot = win::GetPresentedImage(pop->m_hWnd);
    // The samples at y 40 lie in the second item, those at y 28 in the separator's last row. The
    // icon column keeps its colour across both.
    EXPECT_EQ(shot.At(20, 40), 0xffe4efe9u) << "icon column";
    EXPECT_EQ(shot.At(33, 40), 0xfff2f7fdu) << "right of the column";
    EXPECT_EQ(shot.At(100, 28), 0xffd3d3d3u) << "separator";
    EXPECT_EQ(shot.At(20, 28), 0xffe4efe9u) << "the separator starts right of the column";
    win::InjectDeactivate();
  });
  UIMenu::TrackPopup(pop.get(), 300, 300);
  pop->RemoveAll();
  EXPECT_TRUE(pop->GetItems().empty());
  pop->AddItem(L"three", 3, new Gdiplus::Bitmap(8, 8));
  pop->Destroy();  // frees the icon with the window
  EXPECT_TRUE(pop->GetItems().empty());
}

}  // namespace
