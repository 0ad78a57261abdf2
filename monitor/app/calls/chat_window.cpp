/*
 * Keeps one chat window in step with the page's record of its seat. A notification either shows
 * the window, hides it or rebuilds the bubbles from the record. A typed text takes the other way:
 * OnSend looks the seat up by address, adds a bubble and hands the text to m_request. Closing
 * hides the window, so bubbles and half-typed text are still there when it is shown again; the
 * controls and pictures go in Destroy.
 */
#include "calls/chat_window.h"

#include "calls/call_admin_view.h"
#include "shell/console_messages.h"

#include <monitor/time_texts.h>
#include <ui/canvas.h>
#include <ui/edit.h>
#include <ui/fonts.h>
#include <ui/image_button.h>
#include <ui/message_box.h>
#include <ui/skin.h>
#include <ui/talk_list.h>
#include <win/clock.h>
#include <win/input.h>

namespace {

// Put into the input by the constructor alone: after the first sent message the input stays empty.
constexpr wchar_t kStandardReply[] = L"您的请求服务台已经收到，网管马上过去将竭诚为你服务！";

}  // namespace

// The page is kept as a plain pointer and used at each reload and send, so it must outlive that
// use. ReloadHistory comes last because it fills the bubble list, whose columns must exist by
// then.
CallNetAdminDlgEx::CallNetAdminDlgEx(DWORD ipv4, const std::wstring& host, CallAdminView* page)
    : m_ipv4(ipv4), m_host(host), m_page(page) {
  m_closeButton = UIRefPtr<UIButton3>(
      new UIButton3(this, 1231, 0, 0,
                    LoadSkinImageStates(L"frame-close-n.png", L"frame-close-m.png", L"frame-close-p.png", nullptr)));
  m_closeButton->SetAnchors(-1, 2, 8, -1, 16, 16);
  m_closeButton->SetClickDelegate(UIDelegate<>(this, &CallNetAdminDlgEx::OnClose));
  m_cloud = LoadSkinImage(L"cloud.png");
  m_bottom = LoadSkinImage(L"callclient/bottom.png");
  // 53 / 2 + 405 + 22 - 17 = 436, so the 35-high button ends at 471, inside the 480-high window.
  const int y0 = kBottomHeight / 2 + kListHeight + kTitleHeight - 17;
  m_sendButton =
      UIRefPtr<UIButton3>(new UIButton3(this, 1234, 0, 0,
                                        LoadSkinImageStates(L"callclient/send_btn_n.png", L"callclient/send_btn_m.png",
                                                            L"callclient/send_btn_p.png", nullptr)));
  m_sendButton->SetAnchors(kWidth - 100, y0, -1, -1, 85, 35);
  m_sendButton->SetHandCursor(true);
  m_sendButton->SetClickDelegate(UIDelegate<>(this, &CallNetAdminDlgEx::OnSend));
  m_input = UIRefPtr<UIEditEx2>(new UIEditEx2(this, 1235, 0, 0, 433, 34));
  m_input->SetDefaultFont();
  m_input->SetAnchors(18, y0 + 2, -1, -1, 430, 30);
  m_input->SetBorder(true);
  m_input->SetBorderColor(0xFFFFFFFF);
  m_input->SetLimit(100);
  m_input->SetHoverTip(true);
  m_input->SetAlwaysOnCaret(true);
  m_input->SetText(kStandardReply);
  m_bubbles = UIRefPtr<UIListExForTalk>(new UIListExForTalk(this, 1236, 0, 0, kWidth, kListHeight));
  m_bubbles->SetAnchors(0, kTitleHeight - 1, -1, -1, kWidth, kListHeight + 1);
  m_bubbles->AddColumn(L"接收者", 68, 1);
  m_bubbles->AddColumn(L"内容", kWidth - 136, 0);
  m_bubbles->AddColumn(L"发送者", 68, 1);
  m_bubbles->SetRowHeight(100);
  ReloadHistory();
}

void CallNetAdminDlgEx::ReloadHistory() {
  if (!m_bubbles || !m_page) return;
  m_bubbles->RemoveAll();
  // The list is already empty here: a seat without a record shows no bubbles, while the title
  // keeps its last known name.
  const auto record = m_page->FindSeat(m_ipv4);
  if (!record) return;
  if (record->hostName != m_host) {  // the seat renamed itself
    m_host = record->hostName;
    Invalidate();
  }
  for (const tagCallMsg& message : record->messages)
    m_bubbles->AddRow(1, 0, 1, message.fromSeat ? 1 : 0, FormatHourMinute(message.time), {L"", message.text, L""});
}

void CallNetAdminDlgEx::Refuse(const wchar_t* text) {
  ShowMessageBox(m_hWnd, L"提示", text, LoadSkinImage(L"stauts/connect-unok.png"));
  if (m_input) m_input->SetFocus();
}

// A refused text stays in the input, since the input is cleared only at the end.
void CallNetAdminDlgEx::OnSend() {
  if (!m_input) return;
  const std::wstring text = m_input->GetText();
  if (text.empty()) {
    Refuse(L"不可发送空内容！");
    return;
  }
  // A seat whose link went away has no record and no address: nothing can reach it.
  if (!m_page || !m_page->FindSeat(m_ipv4)) {
    Refuse(L"客户机已离线");
    return;
  }
  // The bubble comes before the request. Should the request bring on a ReloadHistory, the list is
  // emptied and refilled from the record; with the order reversed, this row would then show the
  // text a second time.
  m_bubbles->AddRow(0, 0, 1, 0, FormatHourMinute(ClockNowSeconds()), {L"", text, L""});
  if (m_request.IsBound()) m_request.Invoke(REQ_CHAT_MSG, std::to_wstring(m_ipv4), m_host, text);
  m_input->SetText(L"");
}

void CallNetAdminDlgEx::OnClose() { ::ShowWindow(m_hWnd, SW_HIDE); }

// 1 shows the window, 2 hides it, any other value reloads the bubbles. A window already on screen
// is left as it is on 1, without being brought to the foreground.
void CallNetAdminDlgEx::OnChatNotify(LPARAM what) {
  if (what == 1) {
    if (::IsIconic(m_hWnd)) {
      ::ShowWindow(m_hWnd, SW_RESTORE);
      ::SetForegroundWindow(m_hWnd);
    } else if (!::IsWindowVisible(m_hWnd)) {
      ::ShowWindow(m_hWnd, SW_SHOW);
      ::SetForegroundWindow(m_hWnd);
    }
  } else if (what == 2) {
    ::ShowWindow(m_hWnd, SW_HIDE);
  } else {
    ReloadHistory();
  }
}

// WM_CLOSE ends here because passing it on would let the default handling destroy the window. Keys
// are acted on and then still passed to the base.
LRESULT CallNetAdminDlgEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CHAT_NOTIFY) {
    OnChatNotify(lParam);
    return 0;
  }
  if (message == WM_CLOSE) {  // the page closes its chats with itself
    OnClose();
    return 0;
  }
  if (message == WM_KEYDOWN) {
    if (wParam == VK_RETURN) OnSend();
    if (wParam == VK_CONTROL) m_ctrlHeld = true;
    if (wParam == 'S' && m_ctrlHeld) OnSend();
  } else if (message == WM_KEYUP && wParam == VK_CONTROL) {
    m_ctrlHeld = false;
  }
  return UIFrame::WindowProc(message, wParam, lParam);
}

// The window owns its two pictures. They are set to null after the delete, so that OnPaint skips
// them and a second Destroy deletes nothing.
void CallNetAdminDlgEx::Destroy() {
  m_closeButton = nullptr;
  m_bubbles = nullptr;
  m_sendButton = nullptr;
  m_input = nullptr;
  delete m_cloud;
  m_cloud = nullptr;
  delete m_bottom;
  m_bottom = nullptr;
  UIFrame::Destroy();
}

void CallNetAdminDlgEx::OnPaint(UICanvas& canvas) {
  canvas.FillRect(0xffffffff, 0, 0, GetWidth(), GetHeight());
  canvas.FillRect(0xFF353840, 0, 0, GetWidth(), kTitleHeight);
  Gdiplus::Font* font = CreateUIFont(12, false);
  // The title starts to the right of the picture: one 16 wide, drawn at 5, ends at 21 and the text
  // begins at 24.
  const int left = m_cloud ? static_cast<int>(m_cloud->GetWidth()) + 8 : 8;
  canvas.DrawText(m_host, 0xff74bbfe, kTextVCenter | kTextEllipsis, left, 1, GetWidth() - 37, 20, font);
  delete font;
  if (m_cloud) canvas.DrawImageAt(5, 5, m_cloud);
  if (m_bottom) canvas.DrawImageAt(0, kTitleHeight + kListHeight, m_bottom);
}
