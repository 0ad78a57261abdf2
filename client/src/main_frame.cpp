/*
 * Routes tray clicks, the threads' posted news and notices from the two windows through WindowProc
 * to the main view, and keeps the tray icon in step with the link and unread messages. Creation
 * runs in stages: WM_CREATE builds the view and starts the workers, a posted message then adds the
 * icon and shows the call window, and a second one makes the chat window. UpdateBlink starts the
 * blink timer, OnTimer swaps the picture and StopBlinking puts the state icon back. OnClose first
 * detaches the poster, then takes down the icon, the view and the share file.
 */
#include "main_frame.h"

#include <cstring>

#include <merix/config.h>
#include <merix/log.h>
#include <merix/state_file.h>
#include <ui/lang_table.h>
#include <ui/menu.h>
#include <ui/skin.h>
#include <ui/window_utils.h>
#include <win/icon.h>
#include <win/input.h>
#include <win/mapping.h>
#include <win/message_loop.h>
#include <win/shell.h>
#include <win/stop_signals.h>
#include <win/sync.h>
#include <win/user.h>

#include "client_messages.h"
#include "seat_core.h"
#include "seat_state_dump.h"
#include "window_icon.h"

const wchar_t kShareFileName[] = L"_tolvaneclient_mapfile";

namespace {

constexpr DWORD kShareFileSize = 4096;

NOTIFYICONDATAW TrayData(HWND hwnd) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = hwnd;
  data.uID = CUIMainFrame::kTrayId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_SEAT_TRAY;
  const std::wstring tip = LangTable::GetText(L"Qelvo呼叫网管-客户端");
  // wcsncpy writes no terminator when it cuts a long tip; the last element, zeroed with the rest
  // of data, ends the string.
  wcsncpy(data.szTip, tip.c_str(), std::size(data.szTip) - 1);
  return data;
}

}  // namespace

CUIMainFrame::CUIMainFrame(SeatCore& core, std::wstring programText)
    : m_core(core),
      m_programText(std::move(programText)),
      m_taskbarCreated(::RegisterWindowMessageW(L"TaskbarCreated")) {
  SetMinSize(800, 560);
}

CUIMainFrame::~CUIMainFrame() = default;

LRESULT CUIMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The number of a registered message is known only at run time, so it cannot be a case label
  // below.
  if (message == m_taskbarCreated) {
    AddTrayIcon();  // a new panel lost our icon
    return 0;
  }
  switch (message) {
    case WM_CREATE: {
      const LRESULT result = UIFrame::WindowProc(message, wParam, lParam);
      return result == 0 ? OnCreateFrame() : result;
    }
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_SEAT_AFTER_CREATE:
      OnAfterCreate();
      return 0;
    case WM_SEAT_TRAY:
      OnTrayNotify(lParam);
      return 0;
    case WM_SEAT_OPEN_CHAT:
      OnOpenChat();
      return 0;
    case WM_SEAT_MAKE_CHAT:
      // Called for its side effect alone: ChatDlg makes the window if there is none yet.
      if (m_mainView) m_mainView->ChatDlg();
      return 0;
    case WM_SEAT_FRONTDESK:
      m_core.poster.FrontDeskTaken();
      if (m_mainView) m_mainView->OnFrontDeskMessage();
      return 0;
    case WM_SEAT_SETTINGS:
      if (m_mainView) m_mainView->OnSettings();
      return 0;
    case WM_SEAT_LINK:
      SetStateIcon(wParam != 0);
      return 0;
    default:
      if (message == win::StopSignalMessage()) {
        AfxLogWrite(AfxGetProgramLog(), L"CUIMainFrame->SIG%S: the seat client ends as through 退出.",
                    sigabbrev_np(static_cast<int>(wParam)));
        Exit();
        return 0;
      }
      return UIFrame::WindowProc(message, wParam, lParam);
  }
}

int CUIMainFrame::OnCreateFrame() {
  m_mainView = new UIMainView(this, m_programText, m_core.session);
  m_mainView->SetAnchors(0, 0, 0, 0, -1, -1);
  // The poster gets the window before the workers start, so their first news already has a target.
  // If they do not start, -1 makes the window's creation fail.
  m_core.poster.SetFrame(m_hWnd);
  if (!m_core.workers.Start()) return -1;
  SetLargeIcon(m_hWnd, false);
  ::PostMessageW(m_hWnd, WM_SEAT_AFTER_CREATE, 0, 0);
  if (!StateFilePath().empty()) UIFrame::SetTimer(this, kStateTimer, kStatePeriodMs);
  if (!WriteShareFile()) AfxLogWrite(AfxGetProgramLog(), L"write sharefile fail!");
  return 0;
}

void CUIMainFrame::OnAfterCreate() {
  AddTrayIcon();
  if (!m_mainView) return;
  if (m_mainView->m_callDlg) {
    m_mainView->m_callDlg->Show(m_connected);
    m_mainView->m_callDlg->SetStatus(m_mainView->CountUnread());
  }
  ::PostMessageW(m_hWnd, WM_SEAT_MAKE_CHAT, 0, 0);  // once the call window has its first picture
}

bool CUIMainFrame::WriteShareFile() {
  const HWND call = m_mainView && m_mainView->m_callDlg ? m_mainView->m_callDlg->m_hWnd : nullptr;
  return m_shareFile.Open(kShareFileName, kShareFileSize, call);
}

// Also runs when the taskbar restarts, hence the reuse of an icon already loaded. Deleting before
// adding clears an entry still registered under the same window and id, which would make the add
// fail.
void CUIMainFrame::AddTrayIcon() {
  if (!m_trayIcon) m_trayIcon = LoadSeatIcon(m_connected ? kConnectedIcon : kDisconnectedIcon, 16);
  NOTIFYICONDATAW data = TrayData(m_hWnd);
  data.hIcon = m_trayIcon;
  ::Shell_NotifyIconW(NIM_DELETE, &data);
  ::Shell_NotifyIconW(NIM_ADD, &data);
}

void CUIMainFrame::DeleteTrayIcon() {
  NOTIFYICONDATAW data = TrayData(m_hWnd);
  ::Shell_NotifyIconW(NIM_DELETE, &data);
}

// Takes ownership of the icon and destroys the one before it, so callers pass a freshly loaded
// handle. Null is allowed: it is the dark half of the blink.
void CUIMainFrame::SetTrayIcon(HICON icon) {
  if (m_trayIcon) ::DestroyIcon(m_trayIcon);
  m_trayIcon = icon;
  NOTIFYICONDATAW data = TrayData(m_hWnd);
  data.hIcon = icon;
  ::Shell_NotifyIconW(NIM_MODIFY, &data);
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void CUIMainFrame::ShowStateIcon() { SetTrayIcon(LoadSeatIcon(m_connected ? kConnectedIcon : kDisconnectedIcon, 16)); }

void CUIMainFrame::SetStateIcon(bool connected) {
  if (connected == m_connected) return;
  m_connected = connected;
  // m_connected is already false here, so the icon that StopBlinking puts back is the disconnected
  // one.
  if (!connected) StopBlinking();
  ShowStateIcon();
}

void CUIMainFrame::UpdateBlink(UIFrame* otherWindow) {
  const bool inView = otherWindow && ::IsWindowVisible(otherWindow->m_hWnd);
  if (!inView && m_connected && m_mainView && m_mainView->HasUnread()) {
    // A blink under way goes on undisturbed; setting the timer again with each new message would
    // keep pushing its next tick back.
    if (m_blinking) return;
    m_blinking = true;
    m_blinkShown = true;
    UIFrame::SetTimer(this, kBlinkTimer, kBlinkHalfPeriodMs);
    return;
  }
  StopBlinking();
}

void CUIMainFrame::StopBlinking() {
  if (!m_blinking) return;
  m_blinking = false;
  UIFrame::KillTimer(kBlinkTimer);
  ShowStateIcon();
}

bool CUIMainFrame::OnTimer(UINT_PTR id) {
  if (id == kStateTimer) {
    WriteStateFile(SeatStateText(*this));
    return true;
  }
  if (id != kBlinkTimer) return UIView::OnTimer(id);
  // Each tick turns the icon on or off: half a second each, and the UI thread never waits.
  m_blinkShown = !m_blinkShown;
  // The blink starts with the icon shown, so the first tick at 500 ms blanks it and the second at
  // 1000 ms brings it back. The connected icon is right without a test, since losing the link ends
  // the blink.
  SetTrayIcon(m_blinkShown ? LoadSeatIcon(kConnectedIcon, 16) : nullptr);
  return m_blinking;
}

// The parameter carries either one of the windows' notices, 1 to 3, or a mouse message from the
// shell; the mouse messages have far higher numbers, so one switch can tell them apart.
void CUIMainFrame::OnTrayNotify(LPARAM what) {
  if (!m_mainView) return;
  switch (what) {
    case kTrayCallClosed:
      // The window passed is the one that did not send the notice: with the call window closed,
      // only a chat window still in view can keep the icon from blinking.
      UpdateBlink(m_mainView->m_chatDlg.get());
      break;
    case kTrayChatRefreshed:
      UpdateBlink(m_mainView->m_callDlg.get());
      break;
    case kTrayChatShown:
      if (m_mainView->m_chatDlg && ::IsWindowVisible(m_mainView->m_chatDlg->m_hWnd)) StopBlinking();
      m_mainView->MarkAllRead();
      break;
    // The press alone: the release of the same click would find the reply read and open the call window.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      StopBlinking();
      if (m_mainView->HasUnread())
        m_mainView->OpenWindow(m_connected, UIMainView::kOpenChatWindow);
      else
        m_mainView->OpenWindow(m_connected, UIMainView::kOpenCallWindow);
      break;
    case WM_RBUTTONDOWN:
      ShowTrayMenu();
      break;
    default:
      break;
  }
}

void CUIMainFrame::ShowTrayMenu() {
  UIRefPtr<UIPopMenu> menu(new UIPopMenu());
  menu->AddItem(LangTable::GetText(L"打开主窗口"), kMenuOpen, LoadSkinImage(L"menu/open.png"));
  menu->AddItem(LangTable::GetText(L"打开聊天窗口"), kMenuChat, LoadSkinImage(L"menu/open.png"));
  menu->AddSeparator();
  menu->AddItem(LangTable::GetText(L"退出"), kMenuExit, nullptr);
  POINT at{};
  ::GetCursorPos(&at);
  RECT button{};
  if (FindTrayButtonRect(FindTrayToolbarWindow(), at, &button) && button.right > button.left) {
    if (button.right - button.left > 16) {
      // A button wider than 16 is narrowed to the 16 pixel icon in its middle: left 100, right
      // 140, top 10 gives left 112 and right 128, and the menu opens at 125, 10. If no button is
      // found, it opens at the cursor.
      const int left = button.left + (button.right - button.left - 16) / 2;
      button = RECT{left, button.top, left + 16, button.top + 16};
    }
    at = POINT{button.right - 3, button.top};
  }
  ::SetForegroundWindow(m_hWnd);
  switch (UIMenu::TrackPopup(menu.get(), at.x, at.y)) {
    case kMenuExit:
      Exit();
      break;
    case kMenuOpen:
      m_mainView->OpenWindow(m_connected, UIMainView::kOpenCallWindow);
      break;
    case kMenuChat:
      m_mainView->OpenWindow(m_connected, UIMainView::kOpenChatWindow);
      break;
    default:
      break;
  }
  // TrackPopup has returned the chosen id and the command has run, so nothing uses the menu any
  // more.
  menu->Destroy();
}

// The quit ends every loop a window of the seat runs (its chat, a message box, a menu), each
// passing it outwards, before the application closes this window: nothing is torn down under a
// loop still running.
void CUIMainFrame::Exit() { ::PostQuitMessage(0); }

// RunModalLoop returns only when the chat's loop ends, so the lines after it run late. Messages
// handled inside that loop can reach OnClose, which resets m_mainView; that is why it is tested
// again before the records are marked read.
void CUIMainFrame::OnOpenChat() {
  if (!m_mainView) return;
  if (UIRefPtr<CallNetAdminDlgEx> chat = m_mainView->ChatDlg()) {
    chat->ShowWelcome();
    chat->RunModalLoop();
  }
  StopBlinking();
  ShowStateIcon();
  if (m_mainView) m_mainView->MarkAllRead();
}

void CUIMainFrame::Layout() {
  UIView::Layout();
  // The window takes over the region once it is set, so it must not be deleted here. The extra
  // pixel makes up for the right and bottom edges, which the region leaves out.
  if (m_hWnd) ::SetWindowRgn(m_hWnd, ::CreateRoundRectRgn(0, 0, GetWidth() + 1, GetHeight() + 1, 2, 2), TRUE);
}

void CUIMainFrame::OnClose() {
  // The threads post to this window only; they are stopped by the application after the loop.
  m_core.poster.SetFrame(nullptr);
  // StopBlinking loads a new state icon and modifies the tray entry, so it has to come before the
  // entry is deleted and m_trayIcon destroyed. The base class closes the window last because the
  // tray calls still need its handle.
  StopBlinking();
  DeleteTrayIcon();
  if (m_mainView) m_mainView->Destroy();
  m_mainView.Reset();
  m_shareFile.Close();
  if (m_trayIcon) ::DestroyIcon(m_trayIcon);
  m_trayIcon = nullptr;
  UIFrame::OnClose();
}
