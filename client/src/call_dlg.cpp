/*
 * Builds and runs the small call window: a call button, a line for the wait, a message button and
 * a refusal line. The window decides little itself: a click on the call button goes out through
 * m_request, and the owner answers with ShowCooldown, EndCooldown or ShowCallNotSent. Opening the
 * chat and closing are posted to the main frame. The controls exist only between WM_CREATE and
 * Destroy, which is why the methods called from outside test them first.
 */
#include "call_dlg.h"

#include <memory>

#include <gdiplus/image.h>
#include <ui/canvas.h>
#include <ui/fonts.h>
#include <ui/image_button.h>
#include <ui/label.h>
#include <ui/skin.h>
#include <win/format.h>
#include <win/user.h>

#include "client_messages.h"
#include "flat_button_ex.h"
#include "seat_controls.h"
#include "seat_session.h"
#include "seat_window_parts.h"
#include "window_icon.h"

const wchar_t kCooldownFormat[] = L"温馨提示：相隔 %02d 秒再次呼叫";
const wchar_t kCallNotSentText[] = L"呼叫未发出：未连接服务器";
const wchar_t kRefusalText[] = L"温馨提示：禁止发送信息，\r\n详情请联系网吧管理员！";

namespace {

constexpr wchar_t kSendMsgText[] = L"    发送信息给吧台";
constexpr wchar_t kNewMsgText[] = L"      收到吧台新信息";
constexpr wchar_t kRefusalOnClickText[] = L"温馨提示：禁止发送信息详情\r\n                    请咨询网吧管理员！";

// The settings come every 3 s: a label repaints only when its text changes.
void SetLabelText(UILable* label, const std::wstring& text) {
  if (label && label->GetText() != text) label->SetText(text);
}

// The format pads to two digits: 5 gives "05", 120 stays "120". The result must fit in 128 wide
// characters with its terminator.
std::wstring Format(const wchar_t* format, int value) {
  wchar_t text[128];
  swprintf(text, 128, format, value);
  return text;
}

}  // namespace

// The settings are kept by reference and must outlive the window. ApplySettings therefore takes no
// argument: it reads the same object after the owner has changed it.
CallNetAdminDlg::CallNetAdminDlg(const std::wstring& programText, const SeatSettings& settings, HWND mainFrame)
    : m_programText(programText), m_settings(settings), m_mainFrame(mainFrame) {
  SetRect(0, 0, kWidth, kHeight);
}

LRESULT CallNetAdminDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = UIFrame::WindowProc(message, wParam, lParam);
  // The base class handles WM_CREATE first, and the controls are made only when it reports success
  // with 0.
  if (message == WM_CREATE && result == 0) OnCreate();
  return result;
}

void CallNetAdminDlg::OnCreate() {
  SetLargeIcon(m_hWnd, true);
  m_cooldownText = Format(kCooldownFormat, m_settings.callInterval);
  m_closeButton = MakeSeatCloseButton(this, kCloseId);
  m_closeButton->SetClickDelegate(UIDelegate<>(this, &CallNetAdminDlg::OnCloseClick));
  m_logo = LoadSkinImage(L"cloud.png");
  m_picture = LoadSkinImage(L"callclient/logon1.png");

  m_callButton = MakeSeatCallButton(this, kCallId, kWidth, m_topBarHeight + m_callAreaHeight / 2 - 60);
  m_callButton->SetClickDelegate(UIDelegate<>(this, &CallNetAdminDlg::OnCallClick));

  m_cooldownLabel = new UILable(this, kCooldownId, 0, 0, 200, 20);
  // With a width of 560, a top bar of 22 and a call area of 210 this comes to x 195, y 172, which
  // is 105 below the top of the call button at y 67.
  m_cooldownLabel->SetAnchors(kWidth / 2 - 150 + 65, m_topBarHeight + m_callAreaHeight / 2 - 60 + 105, -1, -1, 200, 20);
  m_cooldownLabel->SetFontSize(12);
  m_cooldownLabel->SetTextColor(0xffffffff);
  m_cooldownLabel->SetText(m_cooldownText);

  m_sendMsgButton =
      new UIFlatButtonEx(this, kSendMsgId, kSendMsgText,
                         LoadSkinImageStates(L"callclient/sendmsg_btn_n.png", L"callclient/sendmsg_btn_m.png",
                                             L"callclient/sendmsg_btn_p.png", nullptr),
                         0, 0, 230, 75);
  m_sendMsgButton->SetAnchors(20, m_topBarHeight + m_callAreaHeight + m_bottomHeight / 2 - 38, -1, -1, 230, 75);
  m_sendMsgButton->m_backgroundColor = 0xffffffff;
  m_sendMsgButton->m_borderColor = 0xffffffff;
  m_sendMsgButton->m_normalTextColor = 0xff515254;
  m_sendMsgButton->m_hoverTextColor = 0xff3ca1e2;
  m_sendMsgButton->m_pressedTextColor = 0xffce45f6;
  m_sendMsgButton->m_fontSize = 18;
  m_sendMsgButton->m_bold = true;
  m_sendMsgButton->m_handCursor = true;
  m_sendMsgButton->SetClickDelegate(UIDelegate<>(this, &CallNetAdminDlg::OnSendMsgClick));

  m_refusalLabel = new UILable(this, kRefusalId, 0, 0, 200, 40);
  m_refusalLabel->SetAnchors(kWidth - 210, m_topBarHeight + m_callAreaHeight + m_bottomHeight / 2 - 20, -1, -1, 200,
                             40);
  m_refusalLabel->SetFontSize(12);
  m_refusalLabel->SetTextColor(0xffff0000);
  // The refusal shows only while the server forbids chat.
  m_refusalLabel->SetText(m_settings.chatAllowed ? L"" : kRefusalText);
}

void CallNetAdminDlg::Show(bool connected) {
  ::ShowWindow(m_hWnd, ::IsIconic(m_hWnd) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(m_hWnd);
  SetLargeIcon(m_hWnd, connected);
}

void CallNetAdminDlg::SetStatus(int unread) {
  if (!m_sendMsgButton) return;
  m_sendMsgButton->SetText(unread >= 1 ? kNewMsgText : kSendMsgText);
  m_sendMsgButton->SetCount(unread);
}

void CallNetAdminDlg::SetCooldownText(int seconds) {
  m_cooldownText = Format(kCooldownFormat, seconds);
  SetLabelText(m_cooldownLabel.get(), m_cooldownText);
}

void CallNetAdminDlg::ShowCooldown(int secondsLeft) {
  // The disabled button also marks the wait as running: ApplySettings reads that state to decide
  // whether it may touch the line.
  if (m_callButton) m_callButton->SetEnabled(false);
  SetCooldownText(secondsLeft);
}

void CallNetAdminDlg::EndCooldown() {
  if (m_callButton) m_callButton->SetEnabled(true);
  // The line goes back from the seconds left to the full interval, read afresh because the
  // settings may have changed during the wait.
  SetCooldownText(m_settings.callInterval);
}

void CallNetAdminDlg::ShowCallNotSent() {
  // Goes past m_cooldownText, which keeps the wait's text. SetCooldownText compares with what the
  // label shows, so its next call still replaces this message.
  if (m_cooldownLabel) m_cooldownLabel->SetText(kCallNotSentText);
}

void CallNetAdminDlg::ApplySettings() {
  // The refusal a click on the message button showed stays until chat is allowed again.
  if (m_settings.chatAllowed)
    SetLabelText(m_refusalLabel.get(), L"");
  else if (m_refusalLabel && m_refusalLabel->GetText().empty())
    m_refusalLabel->SetText(kRefusalText);
  // Settings arriving during a wait must not put the full interval over the seconds left, so the
  // line is touched only while the button is enabled. EndCooldown brings in the new interval
  // later.
  if (m_callButton && m_callButton->IsEnabledWithParents()) SetCooldownText(m_settings.callInterval);
}

void CallNetAdminDlg::OnCallClick() {
  // The main view makes the call and starts the shared wait when it left.
  if (m_request.IsBound()) m_request.Invoke(kCallId);
}

void CallNetAdminDlg::OnSendMsgClick() {
  // With chat forbidden the window stays open and only the refusal text changes. Otherwise the
  // window hides and the main frame is asked to open the chat by a posted message, handled after
  // this click has returned.
  if (!m_settings.chatAllowed) {
    if (m_refusalLabel) m_refusalLabel->SetText(kRefusalOnClickText);
    return;
  }
  if (m_refusalLabel) m_refusalLabel->SetText(L"");
  m_result = kCloseId;
  ::ShowWindow(m_hWnd, SW_HIDE);
  ::PostMessageW(m_mainFrame, WM_SEAT_OPEN_CHAT, 0, 0);
}

void CallNetAdminDlg::OnCloseClick() {
  ::ShowWindow(m_hWnd, SW_HIDE);
  m_result = kCloseId;
  ::PostMessageW(m_mainFrame, WM_SEAT_TRAY, 0, kTrayCallClosed);
}

void CallNetAdminDlg::Hide() { ::ShowWindow(m_hWnd, SW_HIDE); }

void CallNetAdminDlg::OnPaint(UICanvas& canvas) {
  PaintSeatTitleBar(canvas, GetWidth(), m_logo, Title());
  if (m_picture) canvas.DrawImageAt(0, m_topBarHeight, m_picture);
  // The white area is drawn after the picture and covers whatever of it reaches below y 231, the
  // last pixel row of the call area (22 + 210 - 1).
  canvas.FillRect(0xffffffff, -1, m_topBarHeight + m_callAreaHeight - 1, kWidth + 1, m_bottomHeight + 1);
}

void CallNetAdminDlg::Destroy() {
  m_closeButton.Reset();
  m_cooldownLabel.Reset();
  m_refusalLabel.Reset();
  m_callButton.Reset();
  m_sendMsgButton.Reset();
  // The images belong to this window. Setting the pointers to null afterwards keeps a second
  // Destroy from deleting them again and lets OnPaint skip the picture.
  delete m_logo;
  delete m_picture;
  m_logo = m_picture = nullptr;
  UIFrame::Destroy();
}
