/*
 * Brings the console up in a fixed order and takes it down again. InitInstance opens the log,
 * settles the start mode, fills m_context, starts GDI+ and the skin, and then runs the logon
 * before the main frame exists. The logon dialog and the frame share m_context, so the version
 * text and ports must be in it first. Run pumps messages until the quit message, and ExitInstance
 * closes the window before it stops the workers and releases what the start made. Stop signals are
 * aimed at whichever window is current.
 */
#include "shell/console_app.h"

#include "shell/logon_dlg.h"
#include "shell/loop_turns.h"
#include "shell/main_frame.h"
#include "shell/registered_messages.h"
#include "shell/resources.h"

#include <gdiplus/base.h>
#include <merix/log.h>
#include <merix/numbers.h>
#include <merix/paths.h>
#include <monitor/match_option.h>
#include <monitor/mini_dumper.h>
#include <ui/frame_place.h>
#include <ui/lang_table.h>
#include <ui/skin.h>
#include <win/clock.h>
#include <win/controls.h>
#include <win/error.h>
#include <win/mapping.h>
#include <win/raise_window.h>
#include <win/sync.h>
#include <win/system.h>

// Before the program makes any thread: every thread it makes holds the stop signals for the watch.
Ctolvanemonitor915App::Ctolvanemonitor915App() : m_context(ClockNowSeconds()) {
  win::HoldStopSignals();
  RegisterConsoleMessages();
}

// The named mutex exists as long as some process holds a handle to it, so m_instanceMutex stays
// open until ExitInstance.
bool Ctolvanemonitor915App::GuardSingleInstance() {
  m_instanceMutex = CreateMutexW(nullptr, TRUE, L"TolvaneMonitor");
  // When the name exists, CreateMutexW still returns a handle and tells only through the last
  // error, which must be read before another call changes it. The extra handle is closed, or this
  // process would help keep the name alive.
  if (GetLastError() != ERROR_ALREADY_EXISTS) return true;
  CloseHandle(m_instanceMutex);
  m_instanceMutex = nullptr;
  // The first instance's window comes to the front; without its mapping it has no window yet.
  const HANDLE mapping = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, kShareFileName);
  if (mapping) {
    win::RequestRaise(kShareFileName);
    CloseHandle(mapping);
  }
  return false;
}

BOOL Ctolvanemonitor915App::InitInstance() {
  // __argc counts the program name, so 1 means a plain start, which takes the single-instance
  // guard. With an argument the guard is passed over, a log of its own is used and MatchOption
  // must accept the argument.
  if (__argc < 2) {
    m_log = AfxLogOpen(L"tolvanemonitor");
    if (!m_log) return FALSE;
    if (!GuardSingleInstance()) {
      AfxLogWrite(m_log, L"CtolvanemonitorApp::InitInstance->another console runs, brought to the front.");
      return FALSE;
    }
  } else {
    m_log = AfxLogOpen(L"tolvanemonitor_update");
    if (!m_log) return FALSE;
    if (!MatchOption(__wargv[1])) {
      AfxLogWrite(m_log, L"CtolvanemonitorApp::InitInstance->MatchOption faild.");
      return FALSE;
    }
  }
  // A failed watch is only logged; the console starts without it.
  if (!m_stopSignals.Start()) AfxLogWrite(m_log, L"CtolvanemonitorApp::InitInstance->stop signals not watched.");
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  SetRegistryKey(L"应用程序向导生成的本地应用程序");
  MiniDumper::Install();
  wchar_t version[1024] = {};
  AfxGetFileVersion(__wargv[0], version);
  // Appended to the "v" the context starts with, and before DoLogon, because the logon dialog
  // paints this text in its title strip.
  m_context.versionText += version;
  AfxLogWrite(m_log, L"tolvanemonitor: started (%s, pid %u).", m_context.versionText.c_str(),
              static_cast<unsigned>(GetCurrentProcessId()));
  AfxCreateFolder(AfxGetModulePath(L"config\\").c_str(), 0);
  MonitorOptions options;
  LoadMonitorOptions(options);
  m_context.options.Replace(options);
  // Has to precede DoLogon, which hands ports.cloud to the dialog.
  m_context.ports = ReadConsolePorts();
  Gdiplus::GdiplusStartupInput input;
  // GDI+ must be started before its first object is made, so this stands ahead of the skin, the
  // icons and both windows.
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
  if (!GetSkinArchive().Load()) AfxLogWrite(m_log, L"加载皮肤库2失败！");
  LoadProgramIcons();
  if (!DoLogon()) {
    AfxLogWrite(m_log, L"CtolvanemonitorApp::InitInstance->logon dialog closed without a logon.");
    return FALSE;
  }

  RECT area{};
  // The work area leaves out the taskbar, so the frame is placed within what remains of the
  // screen.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const RECT place = MainFrameRect(area);
  auto* frame = new CUIMainFrame(m_context, m_workers);
  if (!frame->Create(place.left, place.top, place.right - place.left, place.bottom - place.top,
                     LangTable::GetText(L"QelvoOrvessa").c_str(), WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX,
                     WS_EX_APPWINDOW | WS_EX_ACCEPTFILES))
    return FALSE;
  m_pMainWnd = frame;
  m_stopSignals.PostTo(frame->m_hWnd);
  return TRUE;
}

// True only when the dialog ended with kResultOk. A dialog that could not be created counts as not
// accepted, and serverIp is then left as it was.
bool Ctolvanemonitor915App::DoLogon() {
  UIRefPtr<LogonDlg> dialog(new LogonDlg(m_context, m_context.ports.cloud));
  const RECT place = CenteredInMainFrame(LogonDlg::kWidth, LogonDlg::kHeight);
  bool accepted = false;
  if (dialog->Create(place.left, place.top, LogonDlg::kWidth, LogonDlg::kHeight,
                     LangTable::GetText(L"QelvoOrvessa登录").c_str(), WS_POPUP, WS_EX_APPWINDOW | WS_EX_TOPMOST)) {
    // Signals go to the dialog just while its modal loop runs; the null afterwards keeps them from
    // being posted to a window about to be destroyed. InitInstance names the frame later.
    m_stopSignals.PostTo(dialog->m_hWnd);
    dialog->RunModal();
    m_stopSignals.PostTo(nullptr);
    accepted = dialog->m_result == LogonDlg::kResultOk;
    if (accepted) m_context.serverIp = dialog->m_serverIp;
  }
  // The modal loop can end with the window still there, as after the quit message a stop signal
  // posts, so it is destroyed here before the last reference goes.
  if (dialog->m_hWnd) DestroyWindow(dialog->m_hWnd);
  return accepted;
}

// Starts the timing of a message that Run ends after PumpMessage has dispatched it.
BOOL Ctolvanemonitor915App::PreTranslateMessage(MSG* msg) {
  ConsoleLoopTurns().Began();
  return CWinApp::PreTranslateMessage(msg);
}

int Ctolvanemonitor915App::Run() {
  while (PumpMessage()) {
    ConsoleLoopTurns().Ended(m_msgCur.message);
    MSG next;
    // Temporary framework wrappers for window handles are dropped only when the queue is empty,
    // not after each message.
    if (!::PeekMessageW(&next, nullptr, 0, 0, PM_NOREMOVE)) AfxDeleteTempMap();
  }
  return ExitInstance();
}

int Ctolvanemonitor915App::ExitInstance() {
  // The main window an exit left (CUIMainFrame::Exit) closes as it does on its own.
  if (m_pMainWnd) ::SendMessageW(m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
  m_workers.Stop();  // after the windows: no window waits for a worker
  // This check and those below cover a start that stopped early, where the token or a handle was
  // never made.
  if (m_gdiplusToken) Gdiplus::GdiplusShutdown(m_gdiplusToken);
  if (m_instanceMutex) CloseHandle(m_instanceMutex);
  m_instanceMutex = nullptr;
  if (m_log) AfxLogWrite(m_log, L"tolvanemonitor: stopped.");
  AfxLogClose(&m_log);
  m_context.textVoices.Clear();
  m_context.idleSeats.Clear();
  m_stopSignals.Stop();
  return CWinApp::ExitInstance();
}
