#include "client_app.h"

#include <gdiplus/base.h>
#include <merix/log.h>
#include <merix/paths.h>
#include <ui/frame_place.h>
#include <ui/lang_table.h>
#include <ui/skin.h>
#include <win/error.h>
#include <win/mapping.h>
#include <win/raise_window.h>
#include <win/sync.h>
#include <win/system.h>
#include <win/thread.h>

#include "main_frame.h"
#include "window_icon.h"

const wchar_t kInstanceMutexName[] = L"TolvaneVoiceClient";

namespace {

// The first instance's call window comes to the front; this start ends either way.
void RaiseFirstInstance() {
  const HANDLE mapping = ::OpenFileMappingW(FILE_MAP_WRITE, FALSE, kShareFileName);
  if (!mapping) return;  // the first instance has no window yet
  win::RequestRaise(kShareFileName);
  ::CloseHandle(mapping);
}

}  // namespace

// Before the program makes any thread: every thread it makes holds the stop signals for the watch.
CtolvaneclientApp::CtolvaneclientApp() { win::HoldStopSignals(); }

BOOL CtolvaneclientApp::InitInstance() {
  m_log = AfxLogOpen(L"tolvanevoiceclient");
  if (!m_log) return FALSE;
  m_instanceMutex = ::CreateMutexW(nullptr, TRUE, kInstanceMutexName);
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(m_instanceMutex);
    m_instanceMutex = nullptr;
    RaiseFirstInstance();
    return FALSE;
  }
  if (!m_stopSignals.Start()) AfxLogWrite(m_log, L"CtolvaneclientApp::InitInstance->stop signals not watched.");
  AfxLogWrite(m_log, L"tolvaneclient: started (pid %u).", static_cast<unsigned>(::GetCurrentProcessId()));
  CWinAppEx::InitInstance();
  SetRegistryKey(L"应用程序向导生成的本地应用程序");
  // The windows show the first argument after their titles: the demo names each seat there.
  m_programText = m_lpCmdLine.substr(0, m_lpCmdLine.find(L' '));
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &input, nullptr);
  if (!GetSkinArchive().Load()) AfxLogWrite(m_log, L"加载皮肤库2失败！");
  RegisterSeatIcons();

  RECT area{};
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  const RECT place = MainFrameRect(area);
  auto* frame = new CUIMainFrame(*m_core, m_programText);
  if (!frame->Create(place.left, place.top, place.right - place.left, place.bottom - place.top,
                     LangTable::GetText(L"QelvoOrvessa-客户端").c_str(), WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX,
                     WS_EX_APPWINDOW | WS_EX_ACCEPTFILES))
    return FALSE;
  m_pMainWnd = frame;
  m_stopSignals.PostTo(frame->m_hWnd);
  return TRUE;
}

int CtolvaneclientApp::ExitInstance() {
  // The main window an exit left (CUIMainFrame::Exit) closes as it does on its own; with the
  // windows gone, the threads end here, off the message loop.
  if (m_pMainWnd) ::SendMessageW(m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
  m_core->workers.Stop();
  if (m_gdiplusToken) Gdiplus::GdiplusShutdown(m_gdiplusToken);
  m_gdiplusToken = 0;
  if (m_log) AfxLogWrite(m_log, L"tolvaneclient: stopped.");
  AfxLogClose(&m_log);
  m_stopSignals.Stop();
  return CWinAppEx::ExitInstance();
}
