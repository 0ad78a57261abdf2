/*
 * Builds the seat's controls one at a time on a headless display, feeds them mouse calls, counts
 * or timer steps, and checks single pixels, the cursor, click counts and message box results. A
 * shared fixture puts a plain red badge picture into a temporary home before a test builds its
 * control, so a badge is recognised by colour alone. Painting goes straight into a canvas of the
 * control's own size, which makes canvas and control coordinates the same. Modal boxes block their
 * caller, so their checks are queued on a timer first and run from inside the box's own message
 * loop.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include <gdiplus/graphics.h>
#include <gdiplus/image.h>
#include <gdiplus/text_measurer.h>
#include <merix/testing/temp_home.h>
#include <ui/canvas.h>
#include <ui/fonts.h>
#include <win/clock.h>
#include <win/display.h>
#include <win/input.h>
#include <win/message_loop.h>
#include <win/user.h>

#include "../src/flat_button_ex.h"
#include "../src/seat_controls.h"
#include "../src/seat_message_box.h"
#include "../src/seat_talk_list.h"
#include "../src/seat_top_tab.h"

namespace {

constexpr Gdiplus::ARGB kBadgeRed = 0xffd9534f, kIconBlue = 0xff2f8fdd, kBack = 0xff353840;

// The point must lie inside the canvas: GetPixel's status is not passed on to the caller.
Gdiplus::ARGB PixelAt(const UICanvas& canvas, int x, int y) {
  Gdiplus::Color color;
  canvas.GetBitmap()->GetPixel(x, y, &color);
  return color.GetValue();
}

// The caller receives a raw pointer. SetUp and TopBarTest hold it in a unique_ptr for saving,
// while the tests hand icon strips to a control and do not delete them.
Gdiplus::Bitmap* Solid(int w, int h, Gdiplus::ARGB color) {
  auto* bitmap = new Gdiplus::Bitmap(w, h);
  Gdiplus::Graphics g(bitmap);
  Gdiplus::SolidBrush brush{Gdiplus::Color(color)};
  g.FillRectangle(&brush, 0, 0, w, h);
  return bitmap;
}

class SeatControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no control is built without the
    // headless display.
    ASSERT_TRUE(win::UseDisplay(win::DisplayKind::Headless));
    // The badge picture as a loose file of the skin folder: 20 x 16, solid red.
    std::filesystem::create_directories(m_home / "skin/skin/callclient");
    std::unique_ptr<Gdiplus::Bitmap> badge(Solid(20, 16, kBadgeRed));
    badge->SavePng((m_home / "skin/skin/callclient/count_tip.png").string());
  }
  // A 230 x 75 badge button whose icon strip has three 40 x 40 cells.
  UIRefPtr<UIFlatButtonEx> Button(int count, bool withIcon = true) {
    UIRefPtr<UIFlatButtonEx> button(
        new UIFlatButtonEx(nullptr, 1006, L"", withIcon ? Solid(120, 40, kIconBlue) : nullptr, 0, 0, 230, 75));
    button->SetCount(count);
    return button;
  }
  // Each call paints on a fresh canvas, so two results can be compared without traces of the
  // earlier painting.
  static std::unique_ptr<UICanvas> Paint(UIView& view) {
    auto canvas = std::make_unique<UICanvas>(view.GetWidth(), view.GetHeight());
    view.OnPaint(*canvas);
    return canvas;
  }

  merix_testing::TempHome m_home;
};

struct BadgeCase {
  int count;
  bool badge;
  bool larger;  // 5 pixels wider and higher ("99+")
};

class BadgeTest : public SeatControlsTest, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(BadgeTest, ShowsForEveryCountButZeroAndGrowsAbove99) {
  const BadgeCase c = GetParam();
  auto button = Button(c.count);
  const auto canvas = Paint(*button);
  // The badge stands at (slice - 22, 6) = (18, 6), 20 x 18 or 25 x 23.
  EXPECT_EQ(c.badge, PixelAt(*canvas, 19, 7) == kBadgeRed);
  // The point (40, 26) tells the two sizes apart: the small badge ends at x = 37, y = 23, the
  // larger one at x = 42, y = 28.
  EXPECT_EQ(c.larger, PixelAt(*canvas, 18 + 22, 6 + 20) == kBadgeRed);
}

INSTANTIATE_TEST_SUITE_P(Counts, BadgeTest,
                         ::testing::Values(BadgeCase{0, false, false}, BadgeCase{9, true, false},
                                           BadgeCase{99, true, false}, BadgeCase{100, true, true},
                                           BadgeCase{-1, true, false}));

TEST_F(SeatControlsTest, WithoutIconStripNeitherIconNorBadge) {
  // The count of 3 would show a badge if there were a strip, so the back colour at (19, 7) comes
  // from the missing strip.
  auto button = Button(3, false);
  const auto canvas = Paint(*button);
  EXPECT_EQ(kBack, PixelAt(*canvas, 19, 7));
  EXPECT_EQ(kBack, PixelAt(*canvas, 5, 5));
}

TEST_F(SeatControlsTest, ReleaseOutsideAfterPressInsideCallsNothing) {
  auto button = Button(0);
  int clicks = 0;
  struct Counter {
    int* n;
    void Hit() { ++*n; }
  } counter{&clicks};
  button->SetClickDelegate(UIDelegate<>(&counter, &Counter::Hit));
  button->OnLButtonDown(10, 10);
  // x = 300 is beyond the button's width of 230, so the release that follows falls outside.
  button->OnMouseMove(300, 10);
  button->OnLButtonUp(300, 10);
  EXPECT_EQ(0, clicks);
  EXPECT_EQ(UIStateButton::kNormal, button->GetState());
  // A full click afterwards shows that the abandoned press left nothing behind that blocks the
  // next one.
  button->OnLButtonDown(10, 10);
  button->OnLButtonUp(10, 10);
  EXPECT_EQ(1, clicks);
}

TEST_F(SeatControlsTest, CallButtonShowsTheHandOnlyWhenAsked) {
  UIRefPtr<seat::UIButton4> button(new seat::UIButton4(nullptr, 1002, 0, 0, Solid(400, 120, kIconBlue)));
  button->OnSetCursor(10, 10);
  EXPECT_EQ(::LoadCursorW(nullptr, IDC_ARROW), ::GetCursor());
  button->m_handCursor = true;
  button->OnSetCursor(10, 10);
  EXPECT_EQ(::LoadCursorW(nullptr, IDC_HAND), ::GetCursor());
  // The hand is still asked for here; the arrow comes back only because x = -1 is outside the
  // button.
  button->OnSetCursor(-1, 10);
  EXPECT_EQ(::LoadCursorW(nullptr, IDC_ARROW), ::GetCursor());
}

TEST_F(SeatControlsTest, FlatButtonLooksTheSameSelectedOrNot) {
  UIRefPtr<seat::UIFlatButton> button(new seat::UIFlatButton(nullptr, 1012, L"确定", 0, 0, 76, 24));
  const auto plain = Paint(*button);
  button->SetUnderline(true);
  const auto selected = Paint(*button);
  // ASSERT stops at the first differing pixel instead of reporting up to 76 x 24 = 1824 of them.
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 76; ++x) ASSERT_EQ(PixelAt(*plain, x, y), PixelAt(*selected, x, y)) << x << "," << y;
}

TEST_F(SeatControlsTest, TalkListHasItsLightStripAlongTheRightEdgeEvenWhenEmpty) {
  UIRefPtr<seat::UIListExForTalk> list(new seat::UIListExForTalk(nullptr, 1036, 0, 0, 560, 286));
  const auto canvas = Paint(*list);
  // The strip is the last 10 of 560 pixels, x = 550 to 559; 549 is the first pixel beside it.
  EXPECT_EQ(seat::UIListExForTalk::kStripColor, PixelAt(*canvas, 550, 100));
  EXPECT_EQ(seat::UIListExForTalk::kStripColor, PixelAt(*canvas, 559, 285));
  EXPECT_NE(seat::UIListExForTalk::kStripColor, PixelAt(*canvas, 549, 100));
  EXPECT_EQ(550, list->GetScroll()->GetAnchors().left);
  EXPECT_EQ(0, list->GetScroll()->GetAnchors().top);
  list->Destroy();  // a view without a parent breaks its children's back references itself
}

TEST_F(SeatControlsTest, TalkListBubblesHoldALineFewerWhenWholeLinesFillTheRow) {
  // Lines 12 high with a 12-pixel font: a line and its gap take exactly 24 pixels.
  Gdiplus::FixedTextMeasurer metrics{6, 12, 12};
  // The scope covers both lists, so their line counts differ only by their own rules and not by
  // the fonts installed.
  Gdiplus::ScopedTextMeasurer scope{metrics};
  std::unique_ptr<Gdiplus::Font> font(CreateUIFont(12, false));
  UICanvas canvas(10, 10);
  UIRefPtr<seat::UIListExForTalk> seatList(new seat::UIListExForTalk(nullptr, 1036, 0, 0, 560, 286));
  UIRefPtr<::UIListExForTalk> toolkitList(new ::UIListExForTalk(nullptr, 1, 0, 0, 560, 286));
  const std::wstring text(200, L'a');  // far more lines than any row holds
  // The seat's counts fit the row height divided by 24, rounded up, less one, and at least 1: 96
  // gives 4 - 1 = 3, and 100 gives 5 - 1 = 4. The toolkit's counts round down, also to at least 1,
  // so the two differ only at exact multiples of 24.
  struct Case {
    int rowHeight;
    size_t seatLines, toolkitLines;
  } cases[] = {
      {96, 3, 4},   // 96 / 24 = 4 whole lines
      {100, 4, 4},  // 4.17
      {120, 4, 5},  // 5 whole lines
      {20, 1, 1},   // one line is always cut
  };
  for (const Case& k : cases) {
    seatList->SetRowHeight(k.rowHeight);
    toolkitList->SetRowHeight(k.rowHeight);
    EXPECT_EQ(k.seatLines, seatList->WrapText(canvas, font.get(), 100, text).size()) << k.rowHeight;
    EXPECT_EQ(k.toolkitLines, toolkitList->WrapText(canvas, font.get(), 100, text).size()) << k.rowHeight;
  }
  seatList->Destroy();
  toolkitList->Destroy();
}

// Runs the step from inside the next modal loop.
std::function<void()> g_step;
// The timer is ended before the step runs, since a step may pump messages itself and would
// otherwise let the timer fire again.
void RunStep(HWND, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(nullptr, id);
  if (auto step = std::move(g_step)) step();
}
// Call this before the blocking call. The timer fires only once messages are dispatched, and there
// is one slot, so a second call before the step has run replaces it.
void During(std::function<void()> step) {
  g_step = std::move(step);
  ::SetTimer(nullptr, 0, 0, RunStep);
}

void PumpMessages() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

TEST_F(SeatControlsTest, OneMessageBoxAtATime) {
  int second = 0;
  // The step runs while the first box is still open, so the inner call must come back with -1 at
  // once instead of opening a second box.
  During([&] {
    EXPECT_TRUE(seat::IsMessageBoxOpen());
    second = seat::ShowMessageBox(nullptr, L"提示", L"再一个", nullptr);
    ::ShowWindow(::GetForegroundWindow(), SW_HIDE);  // the first box ends
  });
  seat::ShowMessageBox(nullptr, L"提示", L"不可发送空内容！", nullptr);
  EXPECT_EQ(-1, second);
  EXPECT_FALSE(seat::IsMessageBoxOpen());
}

TEST_F(SeatControlsTest, CountdownCountsFifteenSecondsThenClosesTheBox) {
  UIRefPtr<seat::CMessageBoxDlg> box(new seat::CMessageBoxDlg());
  std::vector<std::wstring> texts;
  During([&] {
    // Entry i is read after i + 1 seconds and shows 15 - i: texts[0] says 15, texts[14] says 1,
    // and the sixteenth second closes the box.
    for (int i = 0; i < 16; ++i) {
      ClockAdvance(1000);
      PumpMessages();
      texts.push_back(box->GetMessageText());
    }
  });
  box->Create(nullptr, L"提示", L"稍候", nullptr, true);
  EXPECT_EQ(-1, box->GetResult());
  ASSERT_EQ(16u, texts.size());
  EXPECT_EQ(L"请 15 秒钟之后再试", texts[0]);
  EXPECT_EQ(L"请 1 秒钟之后再试", texts[14]);
  // The box is hidden but still held by the reference, so its result and window can be read until
  // Destroy.
  EXPECT_FALSE(::IsWindowVisible(box->m_hWnd));
  box->Destroy();
}

}  // namespace

namespace {

class TopBarTest : public SeatControlsTest, public ::testing::WithParamInterface<int> {};

TEST_P(TopBarTest, BadgeShowsEveryCountInThePicturesOwnSize) {
  std::filesystem::create_directories(m_home / "skin/skin/topbar");
  std::unique_ptr<Gdiplus::Bitmap> badge(Solid(20, 16, kBadgeRed));
  badge->SavePng((m_home / "skin/skin/topbar/call-count-bg.png").string());
  UIRefPtr<seat::UITopTab> bar(new seat::UITopTab(nullptr, 1114));
  bar->SetRect(0, 0, 800, 64);
  bar->SetHoverTabImage(Solid(480, 40, kIconBlue));
  bar->SetBadgeCount(GetParam());
  const auto canvas = Paint(*bar);
  // x0 = 480 - tab width - 20; the picture at (x0 - 5, 23), 20 x 16 whatever the count.
  const int x0 = 480 - bar->GetTabWidth() - 20;
  // With a tab width of 120, x0 is 340 and the picture covers x = 335 to 354, y = 23 to 38. The
  // first two points are its opposite corners, the third lies just past the last one.
  EXPECT_EQ(kBadgeRed, PixelAt(*canvas, x0 - 5, 23));
  EXPECT_EQ(kBadgeRed, PixelAt(*canvas, x0 + 14, 38));
  EXPECT_NE(kBadgeRed, PixelAt(*canvas, x0 + 15, 39));
}

// Unlike the flat button's badge, this one also shows for 0 and does not grow for 150.
INSTANTIATE_TEST_SUITE_P(Counts, TopBarTest, ::testing::Values(0, 7, 150));

}  // namespace
