// The main view's pages over a fake voice service: the tabs read from the shipped layout, one page
// shown at a time (from a tab or an alert's click), the text voices the service lists offered on
// both pages' strips, and the broadcast throttle's countdown in the bottom panel.
#include "console_fixture.h"

#include <shell/console_messages.h>
#include <shell/main_view.h>

#include <monitor/net_work.h>
#include <net/protocol/voice_commands.h>
#include <ui/combo_box.h>
#include <win/clock.h>

#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using TextVoices = std::vector<std::pair<DWORD, std::wstring>>;

class MainViewPages : public AnsweredFrameFixture {
 protected:
  void BeforeOpen() override { Serve({{7, L"请安静"}, {9, L"欢迎光临"}}); }

  // 0xA014 gets the text voices the service holds; anything else a bare reply.
  std::vector<BYTE> Answer(const std::vector<BYTE>& request) override {
    return ReplyTo(request, [&](package& p) {
      if (U32At(request, 8) != CMD_QUERY_TEXTVOICE) return;
      std::lock_guard hold(m_servedLock);
      WriteTextVoices(p, m_served);
    });
  }
  static void WriteTextVoices(package& p, const TextVoices& records) {
    p.WriteU32(static_cast<DWORD>(records.size()));
    for (const auto& [id, text] : records) {
      p.WriteU32(id);
      p.WriteWStr(text.c_str());
      p.WriteWStr(L"");
      p.WriteU32(1);
    }
  }
  void Serve(TextVoices records) {
    std::lock_guard hold(m_servedLock);
    m_served = std::move(records);
  }

  static std::vector<std::wstring> Offered(const CastBottomPanel& panel) {
    std::vector<std::wstring> texts;
    for (const ComboxItem& item : panel.m_textCombo->GetList()->GetItems()) texts.push_back(item.text);
    return texts;
  }
  std::vector<std::wstring> OfferedOnCalls() const { return Offered(*view->m_callPage->m_castPanel); }
  std::vector<std::wstring> OfferedOnCasts() const { return Offered(*view->m_castPage->m_castPanel); }

  // The page shown: its index (0 fee evasion, 1 seat calls, 2 broadcasting), -1 for none or several.
  int ShownPage() const {
    const UIView* pages[] = {view->m_chargePage.get(), view->m_callPage.get(), view->m_castPage.get()};
    int shown = -1;
    for (int i = 0; i < 3; ++i) {
      if (!pages[i]->IsVisible()) continue;
      if (shown != -1) return -1;
      shown = i;
    }
    return shown;
  }
  UIRect PageRect(int page) const {
    const UIView* pages[] = {view->m_chargePage.get(), view->m_callPage.get(), view->m_castPage.get()};
    return pages[page]->GetRect();
  }

 private:
  std::mutex m_servedLock;
  TextVoices m_served;
};

TEST_F(MainViewPages, TheTabsComeFromTheShippedLayout) {
  std::vector<std::tuple<int, std::wstring, int>> tabs;  // key, text, dot
  for (const UITopTab::Tab& tab : view->m_tabBar->GetTabs()) tabs.emplace_back(tab.key, tab.text, tab.dot);
  EXPECT_EQ(tabs, (std::vector<std::tuple<int, std::wstring, int>>{
                      {0, L"逃费监控", 0}, {1, L"呼叫网管", 0}, {2, L"广播播报", 0}}));
  ASSERT_EQ(view->m_naviClasses.size(), 3u);
  EXPECT_EQ(view->m_naviClasses[2].items.size(), 4u);
  EXPECT_EQ(view->m_tabBar->GetSelected(), 0);
  EXPECT_EQ(view->m_tabBar->GetBadgeCount(), 0);
  EXPECT_EQ(ShownPage(), 0) << "the fee-evasion page first";
}

// Each id shows its page alone at (0, 62), the view's width and the page height 473, and marks its
// tab (clearing the tab's dot); any other id leaves the pages as they are.
TEST_F(MainViewPages, SwitchTabShowsThePageAskedForAndHidesTheOthers) {
  const struct {
    int id;
    int shown;
    int selected;  // the tab's index
  } cases[] = {{1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {3, 0, 0}, {2, 2, 2}, {-1, 2, 2}, {1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    if (c.id >= 0 && c.id <= 2) view->m_tabBar->SetTabDot(c.id, 1);
    view->SwitchTab(c.id);
    EXPECT_EQ(ShownPage(), c.shown);
    EXPECT_EQ(view->m_tabBar->GetSelected(), c.selected);
    EXPECT_EQ(view->m_tabBar->GetTabs()[c.selected].dot, 0);
    const UIRect r = PageRect(c.shown);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, UIMainView::kTabBarHeight);
    EXPECT_EQ(r.width, view->GetWidth());
    EXPECT_EQ(r.height, UIMainView::kPageHeight);
  }
}

TEST_F(MainViewPages, OnAWiderFrameThePageTakesTheWidthAndKeepsItsHeight) {
  SetWindowPos(frame->m_hWnd, nullptr, 0, 0, 1580, 970, SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  ASSERT_EQ(view->GetWidth(), 1580);
  view->SwitchTab(2);
  EXPECT_EQ(PageRect(2).width, 1580);
  EXPECT_EQ(PageRect(2).height, UIMainView::kPageHeight);
}

// A click on an alert's link brings the hidden frame back with the alert's page.
TEST_F(MainViewPages, AnAlertsClickShowsItsPageInTheFrame) {
  const struct {
    UINT message;
    int page;
  } cases[] = {{WM_SHOW_CALLS, 1}, {WM_SHOW_EVASION, 0}, {WM_SHOW_CALLS, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ShowWindow(frame->m_hWnd, SW_HIDE);
    SendMessageW(frame->m_hWnd, c.message, 0, 0);
    EXPECT_TRUE(IsWindowVisible(frame->m_hWnd));
    EXPECT_EQ(ShownPage(), c.page);
    EXPECT_EQ(view->m_tabBar->GetSelected(), c.page);
  }
}

// The list asked for at start fills both strips, the hidden page's too; when the voice service
// comes back the list is asked for again and what it adds is offered on both.
TEST_F(MainViewPages, TheServicesTextVoicesAreOfferedOnBothPagesStrips) {
  const std::vector<std::wstring> first{L"请安静", L"欢迎光临"};
  ASSERT_TRUE(PumpUntil([&] { return OfferedOnCalls() == first && OfferedOnCasts() == first; }))
      << OfferedOnCalls().size() << " and " << OfferedOnCasts().size() << " offered";
  Serve({{7, L"请安静"}, {9, L"欢迎光临"}, {12, L"请出示身份证"}});
  SendMessageW(frame->m_hWnd, WM_VOICE_LINK_STATE, 0, 0);
  SendMessageW(frame->m_hWnd, WM_VOICE_LINK_STATE, 1, 0);
  const std::vector<std::wstring> second{L"请安静", L"欢迎光临", L"请出示身份证"};
  EXPECT_TRUE(PumpUntil([&] { return OfferedOnCalls() == second && OfferedOnCasts() == second; }));
}

TEST_F(MainViewPages, ATextVoiceReplyWithAnErrorStatusChangesNothing) {
  const std::vector<std::wstring> first{L"请安静", L"欢迎光临"};
  ASSERT_TRUE(PumpUntil([&] { return OfferedOnCalls() == first && OfferedOnCasts() == first; }));
  std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
  package failed;
  failed.Init(bytes.data(), CMD_QUERY_TEXTVOICE, 0);
  failed.SetError(L"query text voice fail.");
  package failedReader(bytes.data(), failed.Length());
  view->OnNetMsg(failedReader);
  package served;
  served.Init(bytes.data(), CMD_QUERY_TEXTVOICE, 0);
  WriteTextVoices(served, {{20, L"打烊了"}});
  served.PatchU32(20, 1);  // the status
  package servedReader(bytes.data(), served.Length());
  view->OnNetMsg(servedReader);
  EXPECT_EQ(OfferedOnCalls(), first);
  EXPECT_EQ(OfferedOnCasts(), first);
}

// A refused request starts the countdown with the seconds the throttle gives; a refusal while it
// runs does not restart it; the panel's timer counts it down.
TEST_F(MainViewPages, ARefusedRequestStartsTheCountdownOnce) {
  UIBottomPanel& panel = *view->m_bottomPanel;
  view->OnCastRequest(REQ_PLAY_TEXT, L"请安静", L"7", L"");
  EXPECT_EQ(panel.SecondsLeft(), 0);
  ClockAdvance(10000);
  view->OnCastRequest(REQ_PLAY_TEXT, L"请安静", L"7", L"");
  // Five of the fifteen seconds are left, four when the run itself took a second of real time.
  const int left = panel.SecondsLeft();
  EXPECT_TRUE(left == 5 || left == 4) << left;
  ClockAdvance(2000);
  view->OnCallAdminRequest(REQ_CALL_VOICE, L"请网管到3号机", L"3", L"PC003");
  EXPECT_EQ(panel.SecondsLeft(), left);
  view->OnCastRequest(REQ_NULLHOST_CAST, L"", L"", L"");  // a stop is never refused
  EXPECT_EQ(panel.SecondsLeft(), left);
  EXPECT_TRUE(PumpUntil([&] { return panel.SecondsLeft() == left - 1; })) << "one tick of the countdown";
  ClockAdvance(-12000);
}

}  // namespace
