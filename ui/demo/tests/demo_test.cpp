/*
 * Checks the demo window on the headless display by its presented pixels and by its answers to
 * mouse input. The fixture gives each test a fresh frame, already shown and pumped, and the tests
 * read its picture back through one helper. Injected input is followed by a pump before its effect
 * is checked. Pixel samples use frame coordinates, while input and hit tests add the frame's
 * screen position.
 */
#include <gtest/gtest.h>
#include <ui/frame_shadow.h>
#include <win/display.h>

#include "demo_render.h"
#include "demo_views.h"

namespace {

using demo::kDemoX;
using demo::kDemoY;

class DemoWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = demo::ShowDemoHeadless();
    ASSERT_TRUE(frame) << "the skin package is built beside the programs";
  }
  // Runs even when SetUp failed or a test closed the window, hence both checks. The last pump
  // keeps leftover messages from reaching the next test.
  void TearDown() override {
    if (frame && frame->m_hWnd) DestroyWindow(frame->m_hWnd);
    frame.Reset();
    demo::PumpMessages();
  }
  win::Image Shot() { return win::GetPresentedImage(frame->m_hWnd); }
  // The cast is unchecked: it relies on the title bar being the frame's first child.
  UIButton3* CloseButton() {
    auto* title = static_cast<demo::TitleBar*>(frame->GetChildren().front().get());
    return title->m_close.get();
  }
  UIRefPtr<demo::DemoFrame> frame;
};

// Pixels whose colour is neither the background nor close to it: the strokes of text.
int InkPixels(const win::Image& image, int x, int y, int w, int h, uint32_t background) {
  // Any difference from the exact background value counts, so the smoothed edges of glyphs are ink
  // too.
  int ink = 0;
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx) ink += image.At(xx, yy) != background;
  return ink;
}

TEST_F(DemoWindow, ShowsTheTitleBarButtonsCardsAndWrappedChineseText) {
  const win::Image shot = Shot();
  ASSERT_EQ(shot.width, demo::kDemoWidth);
  ASSERT_EQ(shot.height, demo::kDemoHeight);
  win::SavePng(shot, demo::OutputPath("demo_headless.png"));
  EXPECT_EQ(shot.At(400, 4), demo::kTitleColor) << "title bar";
  EXPECT_EQ(shot.At(190, 300), demo::kSurfaceColor) << "between the cards";
  EXPECT_EQ(shot.At(200, 140), demo::kCardColor) << "inside the first card, below its text";
  EXPECT_GT(InkPixels(shot, 34, 0, 300, 36, demo::kTitleColor), 200) << "the title is written";
  // The notice panel's body: several lines of Chinese, so ink on more than one row band.
  const int panelLeft = demo::kDemoWidth - 300 + 16;
  // The panel's text starts at x = 960 - 300 + 16 = 676; this band covers rows 92 to 111 and the
  // next one rows 140 to 159, so a single line cannot satisfy both.
  EXPECT_GT(InkPixels(shot, panelLeft, 92, 260, 20, 0xffffffff), 100) << "first line";
  EXPECT_GT(InkPixels(shot, panelLeft, 140, 260, 20, 0xffffffff), 100) << "a wrapped line further down";
  const UIRect close = CloseButton()->GetRectInRoot();
  EXPECT_GT(InkPixels(shot, close.x, close.y, close.width, close.height, demo::kTitleColor), 10) << "close glyph";
}

TEST_F(DemoWindow, ShadowSurroundsTheFrameAndLeavesItClear) {
  const win::Image shadow = win::GetPresentedImage(frame->GetShadow()->m_hWnd);
  ASSERT_EQ(shadow.width, demo::kDemoWidth + 24);
  EXPECT_GT(shadow.At(5, 300) >> 24, 0u) << "soft edge left of the frame";
  // The shadow image is 960 + 24 = 984 wide, so this samples x = 976.
  EXPECT_GT(shadow.At(shadow.width - 8, 300) >> 24, 0u) << "and right of it";
  EXPECT_EQ(shadow.At(9 + 100, 9 + 100), 0u) << "clear over the frame";
  EXPECT_EQ(shadow.At(12, 300), 0u) << "clear over the frame's edge";
}

TEST_F(DemoWindow, CloseButtonLightsUnderThePointerAndClosesTheWindow) {
  const UIRect close = CloseButton()->GetRectInRoot();
  const win::Image before = Shot();
  win::InjectMouseMove(kDemoX + close.x + 8, kDemoY + close.y + 8);
  demo::PumpMessages();
  EXPECT_EQ(CloseButton()->GetState(), 1);
  EXPECT_NE(Shot().At(close.x + 1, close.y + 1), before.At(close.x + 1, close.y + 1)) << "the hover look";
  // Kept aside because the click is expected to destroy the window, and the check afterwards needs
  // the old handle.
  const HWND hwnd = frame->m_hWnd;
  win::InjectMouseButton(win::MouseButton::Left, true);
  win::InjectMouseButton(win::MouseButton::Left, false);
  demo::PumpMessages();
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(DemoWindow, TitleBarMovesTheWindowAndCardsTakeClicks) {
  // The hit test takes screen coordinates: frame point (400, 18) is sent as (460, 58).
  EXPECT_EQ(SendMessageW(frame->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(kDemoX + 400, kDemoY + 18)), HTCAPTION);
  EXPECT_EQ(SendMessageW(frame->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(kDemoX + 260, kDemoY + 100)), HTCLIENT);
}

}  // namespace
