// The application object. A program defines one global CWinApp-derived object and lets
// AfxWinMain (or the mfc_main library's main) run it: InitInstance; when it answers TRUE, Run
// pumps messages until WM_QUIT and returns ExitInstance's code; when FALSE, the main window (if
// any) is destroyed and ExitInstance's code is returned at once.
#pragma once

#include <mfc/wnd.h>

#include <string>
#include <vector>

class CWinThread : public CCmdTarget {
 public:
  CWnd* m_pMainWnd = nullptr;
  virtual BOOL InitInstance();
  virtual int Run();
  virtual int ExitInstance();  // the code of the WM_QUIT that ended Run
  virtual BOOL PreTranslateMessage(MSG* msg);
  BOOL PumpMessage();  // FALSE on WM_QUIT

 protected:
  MSG m_msgCur{};
};

class CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCWSTR appName = nullptr);
  ~CWinApp() override;

  BOOL InitInstance() override;
  void SetRegistryKey(LPCWSTR key) { m_registryKey = key ? key : L""; }

  LPCWSTR m_pszAppName = nullptr;
  HINSTANCE m_hInstance = nullptr;
  std::wstring m_lpCmdLine;  // the arguments after the program, joined by spaces
  std::wstring m_registryKey;
};

class CWinAppEx : public CWinApp {
 public:
  using CWinApp::CWinApp;
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
void AfxPostQuitMessage(int exitCode);
BOOL AfxEnableControlContainer();

// The command line as the C runtime of the original platform gives it.
extern int __argc;
extern wchar_t** __wargv;

int AfxWinMain(int argc, char** argv);
