/*
 * Starts and runs the application. AfxWinMain opens the display, converts the arguments to wide
 * strings and hands control to the registered CWinApp, whose InitInstance decides between the
 * message loop and an immediate exit. The application object must exist before AfxWinMain looks
 * for it, as its constructor sets the pointer that the global accessors read.
 */
#include "wnd_internal.h"

#include <mfc/app.h>
#include <win/display.h>
#include <win/unicode.h>

#include <string>
#include <vector>

int __argc = 0;
wchar_t** __wargv = nullptr;

namespace {

CWinApp* g_app = nullptr;

}  // namespace

BOOL CWinThread::InitInstance() { return FALSE; }

BOOL CWinThread::PreTranslateMessage(MSG* msg) { return AfxPreTranslateChain(msg); }

BOOL CWinThread::PumpMessage() {
  if (!::GetMessageW(&m_msgCur, nullptr, 0, 0)) return FALSE;
  if (!PreTranslateMessage(&m_msgCur)) {
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageW(&m_msgCur);
  }
  return TRUE;
}

int CWinThread::Run() {
  for (;;) {
    if (!PumpMessage()) break;
    MSG next;
    // Temporary objects are freed only with an empty queue, so a pointer from FromHandle outlasts
    // the message that obtained it.
    if (!::PeekMessageW(&next, nullptr, 0, 0, PM_NOREMOVE)) AfxDeleteTempMap();
  }
  return ExitInstance();
}

int CWinThread::ExitInstance() {
  AfxDeleteTempMap();
  // After the loop this is WM_QUIT, whose wParam is the code given to PostQuitMessage.
  return static_cast<int>(m_msgCur.wParam);
}

CWinApp::CWinApp(LPCWSTR appName) : m_pszAppName(appName) { g_app = this; }

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

CWinApp* AfxGetApp() { return g_app; }

CWinThread* AfxGetThread() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

void AfxPostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

BOOL AfxEnableControlContainer() { return TRUE; }

int AfxWinMain(int argc, char** argv) {
  // The display opens beside the program's own start-up work, up to its first window.
  win::PrepareDisplay();
  static std::vector<std::wstring> args;
  static std::vector<wchar_t*> pointers;
  args.clear();
  pointers.clear();
  for (int i = 0; i < argc; ++i) args.push_back(Utf8ToWide(argv[i]));
  // Pointers are taken only once all strings are stored, since a growing vector can move their
  // characters.
  for (auto& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  __argc = argc;
  __wargv = pointers.data();

  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->m_lpCmdLine.clear();
  // Arguments are joined by single spaces without quotes: "a b" and "c" give "a b c".
  for (int i = 1; i < argc; ++i) app->m_lpCmdLine += (i > 1 ? L" " : L"") + args[static_cast<size_t>(i)];
  int code;
  if (!app->InitInstance()) {
    if (app->m_pMainWnd) app->m_pMainWnd->DestroyWindow();
    code = app->ExitInstance();
  } else {
    code = app->Run();
  }
  win::CloseDisplay();
  return code;
}
