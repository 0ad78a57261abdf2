// The demo's start: the page of controls costs more than the rest of the window, so it is made
// once the first picture is out. A line of the side list picked before that opens its page at
// once, and the late making leaves that page as the pick left it.
#include <gtest/gtest.h>
#include <win/display.h>

#include <optional>
#include <string>
#include <vector>

#include "demo_render.h"

namespace {

// The key of the panel the page shows; 0 when none shows.
int ShownPanel(const demo::ControlsPage& page) {
  for (const UIRefPtr<UIView>& child : page.GetChildren())
    if (child->GetId() != 0 && child->IsVisible()) return child->GetId();
  return 0;
}

// Handles the queued messages up to the page's making, which is taken out unhandled.
std::optional<MSG> TakeTheMaking() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == demo::WM_DEMO_MAKE_CONTROLS) return msg;
    DispatchMessageW(&msg);
  }
  return std::nullopt;
}

void ClickSideLine(int line) {
  const UIRect last = demo::kControlsEntry;
  win::InjectMouseMove(demo::kDemoX + last.x + 20, demo::kDemoY + last.y - (5 - line) * 40 + last.height / 2);
  win::InjectMouseButton(win::MouseButton::Left, true);
  win::InjectMouseButton(win::MouseButton::Left, false);
  demo::PumpMessages();
}

struct EarlyPick {
  int line;
  int panel;  // the page's panel it opens; 0 for the seat cards' line, which leaves the page unmade
};

TEST(DemoStart, TheControlsPageIsMadeAfterTheFirstPictureAndAPickBeforeOpensIt) {
  for (const EarlyPick pick : {EarlyPick{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 5}, {5, 5}}) {
    SCOPED_TRACE("side line " + std::to_string(pick.line));
    std::vector<std::wstring> log;
    UIRefPtr<demo::DemoFrame> frame = demo::CreateDemoHeadless([&](const std::wstring& line) { log.push_back(line); });
    ASSERT_TRUE(frame) << "the skin package is built beside the programs";
    EXPECT_EQ(frame->GetControlsPage(), nullptr);
    ShowWindow(frame->m_hWnd, SW_SHOW);
    const std::optional<MSG> making = TakeTheMaking();
    ASSERT_TRUE(making) << "the page was never asked for";
    EXPECT_GE(win::GetPresentCount(frame->m_hWnd), 1u) << "asked for only once the first picture is out";
    EXPECT_EQ(frame->GetControlsPage(), nullptr);

    ClickSideLine(pick.line);
    demo::ControlsPage* const picked = frame->GetControlsPage();
    EXPECT_EQ(picked != nullptr, pick.panel != 0);
    if (picked) {
      EXPECT_TRUE(picked->IsVisible());
      EXPECT_EQ(ShownPanel(*picked), pick.panel);
    }

    DispatchMessageW(&*making);
    demo::PumpMessages();
    demo::ControlsPage* const page = frame->GetControlsPage();
    ASSERT_NE(page, nullptr);
    if (picked) {
      EXPECT_EQ(page, picked) << "made once";
    }
    EXPECT_EQ(page->IsVisible(), pick.panel != 0);
    EXPECT_EQ(ShownPanel(*page), pick.panel == 0 ? 5 : pick.panel) << "the inputs unless picked";
    EXPECT_EQ(log, std::vector<std::wstring>{L"page " + std::to_wstring(pick.line)});
    DestroyWindow(frame->m_hWnd);
    frame.Reset();
    demo::PumpMessages();
  }
}

}  // namespace
