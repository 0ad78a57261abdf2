/*
 * Owns the call window and the chat window and stands between them and the session. Both windows
 * report a call through the same delegate target, CallAdmin, so one cooldown and one timer serve
 * both buttons. The call window is made in the constructor, the chat window on the first call of
 * ChatDlg. Stored messages reach the chat window through PostRefresh, while the unread count is
 * pushed to the call window with SetStatus.
 */
#include "main_view.h"

#include <ui/frame_place.h>
#include <ui/image_button.h>
#include <ui/lang_table.h>
#include <ui/skin.h>
#include <ui/tab_bar.h>
#include <win/system.h>
#include <win/user.h>

#include "client_messages.h"
#include "seat_controls.h"
#include "seat_session.h"
#include "seat_top_tab.h"

namespace {

constexpr int kTopTabId = 1114, kMinId = 1112, kCloseId = 1011;

// The windows sit where the main frame would: centred on it, the frame centred on the work area.
POINT CentredOnFrame(int width, int height) {
  const RECT place = CenteredInMainFrame(width, height);
  return POINT{place.left, place.top};
}

UIButton3* FrameButton(UIView* parent, int id, const wchar_t* stem, int right) {
  const std::wstring n = std::wstring(stem) + L"-n.png", m = std::wstring(stem) + L"-m.png",
                     p = std::wstring(stem) + L"-p.png";
  auto* button = new UIButton3(parent, id, 0, 0, LoadSkinImageStates(n.c_str(), m.c_str(), p.c_str(), nullptr));
  button->SetAnchors(-1, 5, right, -1, 16, 16);
  return button;
}

}  // namespace

UIMainView::UIMainView(const UIRefPtr<UIView>& parent, const std::wstring& programText, SeatSession& session)
    : UIView(parent, 0), m_programText(programText), m_session(session) {
  // The tab comes first because it is the parent of both frame buttons.
  m_topTab = new seat::UITopTab(this, kTopTabId);
  m_topTab->SetAnchors(0, 0, 0, -1, -1, 64);
  m_minButton = FrameButton(m_topTab.get(), kMinId, L"frame-min", 32);
  m_minButton->SetClickDelegate(UIDelegate<>(this, &UIMainView::OnMinClick));
  m_closeButton = FrameButton(m_topTab.get(), kCloseId, L"frame-close", 8);
  m_closeButton->SetClickDelegate(UIDelegate<>(this, &UIMainView::OnCloseClick));
  CreateCallDlg();
}

void UIMainView::CreateCallDlg() {
  m_callDlg = new CallNetAdminDlg(m_programText, m_session.Settings(), GetHWND());
  m_callDlg->m_request = UIDelegate<int>(this, &UIMainView::CallAdmin);
  const POINT at = CentredOnFrame(CallNetAdminDlg::kWidth, CallNetAdminDlg::kHeight);
  m_callDlg->Create(at.x, at.y, CallNetAdminDlg::kWidth, CallNetAdminDlg::kHeight,
                    LangTable::GetText(L"QelvoOrvessa-客户端").c_str(), WS_POPUP, WS_EX_APPWINDOW | WS_EX_TOPMOST);
}

// Later calls return the same window until Destroy releases it. The delegates are set before
// Create, so the window never exists without a target for its buttons.
UIRefPtr<CallNetAdminDlgEx> UIMainView::ChatDlg() {
  if (m_chatDlg) return m_chatDlg;
  m_chatDlg = new CallNetAdminDlgEx(&m_session.Store(), m_programText, m_session.Settings(), GetHWND());
  m_chatDlg->m_call = UIDelegate<int>(this, &UIMainView::CallAdmin);
  m_chatDlg->m_send = UIDelegate<int, std::wstring>(this, &UIMainView::SendChatMsg);
  const POINT at = CentredOnFrame(CallNetAdminDlgEx::kWidth, CallNetAdminDlgEx::kHeight);
  m_chatDlg->Create(at.x, at.y, CallNetAdminDlgEx::kWidth, CallNetAdminDlgEx::kHeight,
                    LangTable::GetText(L"QelvoOrvessa-客户端").c_str(), WS_POPUP, WS_EX_APPWINDOW | WS_EX_TOPMOST);
  // What came before it: the stored talk, and a call's wait that runs.
  if (m_cooldown.Running()) m_chatDlg->SetCallEnabled(false);
  m_chatDlg->PostRefresh();
  return m_chatDlg;
}

// Shows one window and hides the other. When the settings forbid chat, a request for it does
// nothing at all, so an open call window stays in view.
void UIMainView::OpenWindow(bool connected, int command) {
  if (command == kOpenCallWindow) {
    if (m_callDlg) {
      m_callDlg->Show(connected);
      m_callDlg->SetStatus(CountUnread());
    }
    if (m_chatDlg) m_chatDlg->Hide();
  } else if (command == kOpenChatWindow && m_session.Settings().chatAllowed) {
    if (UIRefPtr<CallNetAdminDlgEx> chat = ChatDlg()) chat->Activate(connected);
    if (m_callDlg) m_callDlg->Hide();
  }
}

// The argument is ignored, as a call means the same from either window. Only a call that left
// starts the wait; after a failed one both buttons stay on and the customer can try again at once.
void UIMainView::CallAdmin(int) {
  if (m_cooldown.Running()) return;  // both buttons are off while the wait runs
  const bool sent = m_session.CallAdmin();
  PostRefresh();
  if (sent) {
    m_cooldown.Start(m_session.Settings().callInterval);
    if (m_callDlg && m_callDlg->m_callButton) m_callDlg->m_callButton->SetEnabled(false);
    if (m_chatDlg) m_chatDlg->SetCallEnabled(false);
    SetTimer(kCooldownTimer, 1000);
  } else if (m_callDlg) {
    m_callDlg->ShowCallNotSent();
  }
  if (m_chatDlg) m_chatDlg->ShowCallResult(sent);
}

// Runs once a second during the wait. While Tick returns true, the call window shows the seconds
// left; the tick that ends the wait turns both call buttons on again and returns false.
bool UIMainView::OnTimer(UINT_PTR id) {
  if (id != kCooldownTimer) return true;
  if (m_cooldown.Tick()) {
    if (m_callDlg) m_callDlg->ShowCooldown(m_cooldown.SecondsLeft());
    return true;
  }
  if (m_callDlg) m_callDlg->EndCooldown();
  if (m_chatDlg) m_chatDlg->SetCallEnabled(true);
  return false;
}

void UIMainView::SendChatMsg(int, std::wstring text) {
  m_session.SendChatMsg(text);
  PostRefresh();
}

void UIMainView::OnFrontDeskMessage() {
  // Marking comes before the count below: with the chat in view, the call window is then given 0
  // instead of counting a message the customer is already looking at.
  if (m_chatDlg && ::IsWindowVisible(m_chatDlg->m_hWnd)) m_session.Store().MarkAllRead();
  PostRefresh();
  if (m_callDlg) m_callDlg->SetStatus(CountUnread());
}

// The chat window needs no notice: OpenWindow reads chatAllowed at each request, and CallAdmin
// reads the interval when a call has left, so a new interval applies from the next call.
void UIMainView::OnSettings() {
  if (m_callDlg) m_callDlg->ApplySettings();
}

bool UIMainView::HasUnread() { return m_session.Store().HasUnread(); }

int UIMainView::CountUnread() { return m_session.Store().CountUnread(); }

void UIMainView::MarkAllRead() {
  m_session.Store().MarkAllRead();
  // Everything was just marked, so 0 is passed without counting again.
  if (m_callDlg) m_callDlg->SetStatus(0);
}

void UIMainView::PostRefresh() {
  if (m_chatDlg) m_chatDlg->PostRefresh();
}

void UIMainView::OnMinClick() { ::ShowWindow(GetHWND(), SW_MINIMIZE); }

void UIMainView::OnCloseClick() { ::ShowWindow(GetHWND(), SW_HIDE); }

void UIMainView::Destroy() {
  m_minButton.Reset();
  m_closeButton.Reset();
  // The array holds plain pointers, so the members must keep their references until the loop is
  // done. Either may be null, the chat window for instance when nobody asked for it.
  for (UIFrame* window : {static_cast<UIFrame*>(m_chatDlg.get()), static_cast<UIFrame*>(m_callDlg.get())})
    if (window) window->Destroy();
  m_chatDlg.Reset();
  m_callDlg.Reset();
  m_topTab.Reset();
  UIView::Destroy();
}
