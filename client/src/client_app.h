// The seat client's application object: the single instance, the skin, the main frame, and the
// process-wide parts (link, chat store, settings, threads) that outlive the windows.
#pragma once

#include <memory>
#include <string>

#include <mfc/app.h>
#include <win/stop_signals.h>

#include "seat_core.h"

extern const wchar_t kInstanceMutexName[];  // "TolvaneVoiceClient"

class CtolvaneclientApp : public CWinAppEx {
 public:
  CtolvaneclientApp();
  BOOL InitInstance() override;
  int ExitInstance() override;

  std::wstring GetServerIp() { return ReadServerIp(); }
  std::wstring GetAppPath() const { return m_programText; }
  SeatCore& Core() { return *m_core; }

 private:
  std::unique_ptr<SeatCore> m_core = std::make_unique<SeatCore>();
  std::wstring m_programText;
  std::uintptr_t m_gdiplusToken = 0;
  HANDLE m_instanceMutex = nullptr;
  HANDLE m_log = nullptr;
  // SIGTERM, SIGINT and SIGHUP end the seat as the tray menu's "退出" does.
  win::StopSignalWatch m_stopSignals;
};
