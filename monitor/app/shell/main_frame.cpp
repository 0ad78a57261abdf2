/*
 * Runs the console's main window: it builds the main view, starts the workers, and turns what they
 * post into calls on the view, the tray icon and the log. WindowProc is the hub. WM_CREATE leads
 * to OnCreateWindow, which posts WM_SHOW_MAIN_WINDOW so that showing the window, adding the tray
 * icon and preparing the alerts happen after creation has returned. The link state is shared by
 * the view's flag, the tray icon and the window icons, and SetVoiceLinkState keeps them in step.
 * Exit ends the loops, while Destroy releases what the frame holds.
 */
#include "shell/main_frame.h"

#include "shell/console_messages.h"
#include "shell/resources.h"
#include "shell/tray_alert.h"

#include <merix/log.h>

#include <cstring>
#include <system_error>
#include <monitor/net_work.h>
#include <net/protocol/voice_commands.h>
#include <ui/canvas.h>
#include <ui/lang_table.h>
#include <ui/menu.h>
#include <ui/message_box.h>
#include <ui/skin.h>
#include <ui/window_utils.h>
#include <win/clock.h>
#include <win/icon.h>
#include <win/mapping.h>
#include <win/input.h>
#include <win/message_loop.h>
#include <win/shell.h>
#include <win/stop_signals.h>
#include <win/system.h>

const wchar_t kShareFileName[] = L"_monitor_mapfile";

namespace {

constexpr DWORD kShareFileSize = 4096;

constexpr int kMenuShow = 1, kMenuExit = 1008;

constexpr wchar_t kWorkersFailedText[] = L"控制台的后台线程无法启动，连接状态将不会更新，请重新启动控制台。";

// The window and uID 0 identify the icon to the shell, so adding, modifying and deleting must all
// use the same pair. The structure starts zeroed, so a tip cut at 127 characters still ends with a
// null.
NOTIFYICONDATAW TrayData(HWND hwnd, HICON icon) {
  NOTIFYICONDATAW data{};
  data.cbSize = 956;
  data.hWnd = hwnd;
  data.uID = 0;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_TRAY_NOTIFY;
  data.hIcon = icon;
  wcsncpy(data.szTip, LangTable::GetText(L"QelvoOrvessa").c_str(), 127);
  return data;
}

// The icon is loaded without LR_SHARED, so whoever keeps the handle must release it with
// DestroyIcon.
HICON LoadResourceIcon(int id, int size) {
  return static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
}

}  // namespace

// Registered message numbers are known only at run time, so WindowProc compares them with if
// statements before its switch. The shell broadcasts TaskbarCreated when the taskbar is made anew.
CUIMainFrame::CUIMainFrame(ConsoleContext& context, ConsoleWorkers& workers) : m_context(context), m_workers(workers) {
  m_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  m_refreshData = RegisterWindowMessageW(L"_pkg_refresh_data");
}

void CUIMainFrame::OnCreateWindow() {
  m_mainView = UIRefPtr<UIMainView>(new UIMainView(this, 0, m_context, m_hWnd));
  m_mainView->SetAnchors(0, 0, 0, 0, -1, -1);
  m_mainView->m_closeButton->SetClickDelegate(UIDelegate<>(this, &CUIMainFrame::HideFrame));
  m_mainView->m_minimizeButton->SetClickDelegate(UIDelegate<>(this, &CUIMainFrame::MinimizeFrame));
  // A failure does not stop the window from opening; the flag is kept so that OnShowMainWindow can
  // tell the user once there is a window to show the box over.
  m_workersRunning = StartWorkers();
  if (!m_workersRunning) AfxLogWrite(AfxGetProgramLog(), L"CUIMainFrame::OnCreate->threads fail.");
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(LoadResourceIcon(IDI_LINK_UP, 16)));
  SetMinSize(800, 560);
  ::PostMessageW(m_hWnd, RegisterWindowMessageW(L"_pkg_exec_start_param"), 0, 0);
  ::PostMessageW(m_hWnd, WM_SHOW_MAIN_WINDOW, 0, 0);
  if (!WriteShareFile()) AfxLogWrite(AfxGetProgramLog(), L"write sharefile fail!");
}

// A std::thread that cannot be created throws std::system_error. It is turned into false here, so
// it does not escape through the window procedure.
bool CUIMainFrame::StartWorkers() {
  try {
    return m_workers.Start(m_hWnd, m_context);
  } catch (const std::system_error& error) {
    AfxLogWrite(AfxGetProgramLog(), L"CUIMainFrame::StartWorkers->%S.", error.what());
    return false;
  }
}

bool CUIMainFrame::WriteShareFile() { return m_shareFile.Open(kShareFileName, kShareFileSize, m_hWnd); }

void CUIMainFrame::HideFrame() { ::ShowWindow(m_hWnd, SW_HIDE); }

void CUIMainFrame::MinimizeFrame() { ::ShowWindow(m_hWnd, SW_MINIMIZE); }

// A minimized window needs SW_RESTORE, since SW_SHOW would leave it minimized.
void CUIMainFrame::ShowFrame() {
  ::ShowWindow(m_hWnd, ::IsIconic(m_hWnd) ? SW_RESTORE : SW_SHOW);
  ::SetForegroundWindow(m_hWnd);
}

// Going topmost and straight back lifts the window above the others without keeping it there. The
// tray icon is added before the link state is set, because SetVoiceLinkState modifies an icon that
// must already exist. m_voiceLinkUp starts true, so with no earlier change the call with false
// counts as one and puts the link-down icon in the tray and on the window.
void CUIMainFrame::OnShowMainWindow() {
  ShowFrame();
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  AddTrayIcon();
  SetVoiceLinkState(false);
  if (!m_mainView) return;
  m_alertIcon = LoadResourceIcon(IDI_LINK_UP, 16);
  // A skin for each alert: each selects it into a DC of its own, and a bitmap is in one DC at a time.
  m_callAlertSkin = LoadBitmapResource(IDB_ALERT_SKIN);
  m_evasionAlertSkin = LoadBitmapResource(IDB_ALERT_SKIN);
  if (m_mainView->m_callPage) m_mainView->m_callPage->SetupTrayAlert(m_hWnd, m_callAlertSkin, m_alertIcon);
  if (m_mainView->m_chargePage) m_mainView->m_chargePage->SetupTrayAlert(m_hWnd, m_evasionAlertSkin, m_alertIcon);
  // Without its threads the console never learns a link's state: the user must know why.
  if (!m_workersRunning)
    ShowMessageBox(m_hWnd, L"提示", LangTable::GetText(kWorkersFailedText), LoadSkinImage(L"stauts/connect-unok.png"));
}

// Also runs when the taskbar was made anew, so it picks the icon from the current link state and
// first frees the handle of the previous one.
void CUIMainFrame::AddTrayIcon() {
  if (m_trayIcon) DestroyIcon(m_trayIcon);
  m_trayIcon = LoadResourceIcon(m_voiceLinkUp ? IDI_LINK_UP : IDI_LINK_DOWN, 16);
  NOTIFYICONDATAW data = TrayData(m_hWnd, m_trayIcon);
  Shell_NotifyIconW(NIM_ADD, &data);
}

void CUIMainFrame::RemoveTrayIcon() {
  NOTIFYICONDATAW data = TrayData(m_hWnd, m_trayIcon);
  Shell_NotifyIconW(NIM_DELETE, &data);
}

void CUIMainFrame::SetIcons(HICON icon) {
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

// The view's flag is set before the early return, so it is right even when nothing changed here. A
// change to up asks the service again for the texts and cast lists. The icon is loaded at the
// large size because SetIcons gives the same handle to the window as its big icon.
void CUIMainFrame::SetVoiceLinkState(bool up) {
  if (m_mainView) m_mainView->m_voiceLinkUp = up;
  if (up == m_voiceLinkUp) return;
  m_voiceLinkUp = up;
  if (up && m_mainView) {
    CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_QUERY_TEXTVOICE));
    m_mainView->QueryCastLists();
  }
  if (m_trayIcon) DestroyIcon(m_trayIcon);
  m_trayIcon = LoadResourceIcon(up ? IDI_LINK_UP : IDI_LINK_DOWN, GetSystemMetrics(SM_CXICON));
  NOTIFYICONDATAW data = TrayData(m_hWnd, m_trayIcon);
  Shell_NotifyIconW(NIM_MODIFY, &data);
  SetIcons(m_trayIcon);
}

// Each change of what the link thread finds, and its first finding, once.
void CUIMainFrame::LogVoiceLink(bool reached) {
  // An empty optional means nothing was logged yet. A first finding of false reads "not reached",
  // while false after true reads "lost".
  if (m_voiceLinkLogged && *m_voiceLinkLogged == reached) return;
  const wchar_t* what = reached ? L"reached" : m_voiceLinkLogged ? L"lost" : L"not reached";
  AfxLogWrite(AfxGetProgramLog(), L"CUIMainFrame::CheckVoiceLink->voice service %s:%u %s.", m_context.serverIp.c_str(),
              static_cast<unsigned>(m_context.ports.voice), what);
  m_voiceLinkLogged = reached;
}

void CUIMainFrame::OnTrayNotify(LPARAM mouse) {
  if (mouse == WM_LBUTTONDOWN || mouse == WM_LBUTTONDBLCLK) {
    ShowFrame();
    return;
  }
  if (mouse != WM_RBUTTONDOWN) return;
  UIRefPtr<UIPopMenu> menu(new UIPopMenu());
  menu->AddItem(LangTable::GetText(L"显示主界面"), kMenuShow, LoadSkinImage(L"menu/open.png"));
  menu->AddSeparator();
  menu->AddItem(LangTable::GetText(L"退出"), kMenuExit, nullptr);
  POINT cursor{};
  GetCursorPos(&cursor);
  RECT button = GetTrayIconRect(cursor);
  POINT anchor = cursor;
  // An empty rectangle leaves the menu at the cursor. A wider one is shrunk to the 16-pixel icon
  // in its middle: a 24 by 24 button at (100, 1000) gives dx = dy = 4, so it becomes 104 to 120
  // across and 1004 to 1020 down, and the anchor is (117, 1004).
  if (button.right - button.left > 0) {
    if (button.right - button.left > 16) {
      const int dx = (button.right - button.left - 16) / 2, dy = (button.bottom - button.top - 16) / 2;
      button = RECT{button.left + dx, button.top + dy, button.right - dx, button.bottom - dy};
    }
    anchor = POINT{button.right - 3, button.top};
  }
  ::SetForegroundWindow(m_hWnd);
  // The window goes to the foreground first, because Windows may otherwise leave a
  // notification-area menu open when the user clicks elsewhere.
  const int chosen = UIMenu::TrackPopup(menu.get(), anchor.x, anchor.y);
  if (chosen == kMenuShow) {
    if (m_mainView) m_mainView->SwitchTab(1);  // the seat-call page, not only its tab
    ShowFrame();
  } else if (chosen == kMenuExit) {
    Exit();
  }
  menu->Destroy();
}

// The threads are told to stop here and joined once the windows are gone. The quit ends every
// loop a window of the console runs (a dialog, a message box, a menu), each passing it outwards,
// before the application closes this window: nothing is torn down under a loop still running.
void CUIMainFrame::Exit() {
  m_workers.SignalStop();
  ::PostQuitMessage(0);
}

LRESULT CUIMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == m_taskbarCreated) {
    AddTrayIcon();
    return 0;
  }
  if (message == m_refreshData) {
    m_workers.RequestIdleSeats(reinterpret_cast<HWND>(lParam));
    return 0;
  }
  // wParam holds the signal number; SIGTERM is logged as "SIGTERM" because sigabbrev_np returns
  // the name without its prefix.
  if (message == win::StopSignalMessage()) {
    AfxLogWrite(AfxGetProgramLog(), L"CUIMainFrame->SIG%S: the console ends as through 退出.",
                sigabbrev_np(static_cast<int>(wParam)));
    Exit();
    return 0;
  }
  switch (message) {
    case WM_CREATE: {
      // The base class goes first, and the view is built only if it accepted the creation; a
      // result of -1 makes Windows destroy the window.
      const LRESULT result = UIFrame::WindowProc(message, wParam, lParam);
      if (result == 0) OnCreateWindow();
      return result;
    }
    case WM_NET_INBOX:
      if (m_mainView) m_mainView->DrainInbox();
      return 0;
    case WM_VOICE_LINK_STATE:
      // The log keeps its own record of the last finding, since m_voiceLinkUp starts true and
      // cannot tell a first finding from a repeated one.
      LogVoiceLink(wParam != 0);
      SetVoiceLinkState(wParam != 0);
      return 0;
    case WM_VOICE_END_STATE:
      if (m_mainView) m_mainView->SetVoiceEndState(wParam != 0, static_cast<DWORD>(lParam));
      return 0;
    case WM_CHARGE_STATE:
      if (m_mainView) m_mainView->SetChargeAgentState(wParam != 0);
      return 0;
    case WM_EVASION_UPDATE:
      if (m_mainView && m_mainView->m_chargePage)
        m_mainView->m_chargePage->OnEvasionUpdate(static_cast<EvasionUpdate>(lParam));
      return 0;
    case WM_PRUNE_CALLS:
      if (m_mainView && m_mainView->m_callPage) m_mainView->m_callPage->PruneRecords(ClockNowSeconds());
      return 0;
    case WM_TRAY_NOTIFY:
      OnTrayNotify(lParam);
      return 0;
    case WM_SHOW_MAIN_WINDOW:
      OnShowMainWindow();
      return 0;
    case WM_SHOW_EVASION:
    case WM_SHOW_CALLS:
      if (m_mainView) {
        const int page = message == WM_SHOW_EVASION ? 0 : 1;
        m_mainView->SwitchTab(page);
        ShowFrame();
      }
      return 0;
    default:
      return UIFrame::WindowProc(message, wParam, lParam);
  }
}

// The workers are told to stop before anything they report to goes away. The alerts are destroyed
// before their skins, because a bitmap still selected into a DC cannot be deleted. The tray icon
// is removed while the window that identifies it still exists. Handles are set to null after
// release, so a second call does not free them twice.
void CUIMainFrame::Destroy() {
  m_workers.SignalStop();
  RemoveTrayIcon();
  CallTrayAlert().Destroy();
  EvasionTrayAlert().Destroy();
  if (m_mainView) m_mainView->Destroy();
  m_mainView = nullptr;
  if (m_trayIcon) DestroyIcon(m_trayIcon);
  m_trayIcon = nullptr;
  if (m_alertIcon) DestroyIcon(m_alertIcon);
  m_alertIcon = nullptr;
  for (HBITMAP* skin : {&m_callAlertSkin, &m_evasionAlertSkin}) {
    if (*skin) DeleteObject(*skin);
    *skin = nullptr;
  }
  m_shareFile.Close();
  UIFrame::Destroy();
}

void CUIMainFrame::OnPaint(UICanvas& canvas) { canvas.FillRect(0x00000000, 0, 0, GetWidth(), GetHeight()); }
