#include "config_app.h"

#include "config_dialog.h"

#include <gdiplus/base.h>
#include <merix/log.h>
#include <win/controls.h>
#include <win/error.h>
#include <win/sync.h>
#include <win/thread.h>

namespace agentconfig {

// Before the program makes any thread: every thread it makes holds the stop signals for the watch.
CtolvaneconfigApp::CtolvaneconfigApp() { win::HoldStopSignals(); }

BOOL CtolvaneconfigApp::InitInstance() {
  m_instanceMutex = ::CreateMutexW(nullptr, TRUE, L"TolvaneConfig");
  if (m_instanceMutex && ::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::ReleaseMutex(m_instanceMutex);
    ::CloseHandle(m_instanceMutex);
    m_instanceMutex = nullptr;
    return FALSE;
  }
  // The font configuration loads beside the rest of the start: the controls' text needs it
  // before the dialog's first picture, and loaded then it was waited for.
  Gdiplus::GdiplusStartupInput gdiplus;
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplus, nullptr);
  const std::wstring path = __argc > 0 ? __wargv[0] : L"";
  const size_t split = path.find_last_of(L"/\\");
  m_folder = split == std::wstring::npos ? L"" : path.substr(0, split + 1);
  m_fileName = split == std::wstring::npos ? path : path.substr(split + 1);
  m_log = AfxLogOpen(L"tolvaneconfig");
  if (!m_log) return FALSE;
  if (!m_stopSignals.Start()) AfxLogWrite(m_log, L"CtolvaneconfigApp::InitInstance->stop signals not watched.");
  AfxLogWrite(m_log, L"tolvaneconfig: started (pid %u).", static_cast<unsigned>(::GetCurrentProcessId()));
  INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&init);
  AfxEnableControlContainer();
  CtolvaneconfigDlg dialog;
  dialog.TakeStopSignalsFrom(&m_stopSignals);
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  m_stopSignals.PostTo(nullptr);
  return FALSE;
}

int CtolvaneconfigApp::ExitInstance() {
  if (m_instanceMutex) ::CloseHandle(m_instanceMutex);
  m_instanceMutex = nullptr;
  if (m_log) AfxLogWrite(m_log, L"tolvaneconfig: stopped.");
  AfxLogClose(&m_log);
  if (m_gdiplusToken) Gdiplus::GdiplusShutdown(m_gdiplusToken);
  m_gdiplusToken = 0;
  m_stopSignals.Stop();
  return CWinApp::ExitInstance();
}

}  // namespace agentconfig
