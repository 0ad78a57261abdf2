// The console's application object: the start modes, the single-instance guard, the crash
// reports, the options, the skin, the logon and the main frame; and the shut-down.
#pragma once

#include "shell/console_context.h"
#include "shell/console_workers.h"

#include <mfc/app.h>
#include <win/stop_signals.h>

#include <cstdint>
#include <memory>

class Ctolvanemonitor915App : public CWinApp {
 public:
  Ctolvanemonitor915App();

  BOOL InitInstance() override;
  int ExitInstance() override;
  // The framework's loop, timing each message (LoopTurns).
  int Run() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  bool DoLogon();

  std::wstring GetServerIp() const { return m_context.serverIp; }
  std::wstring GetVersionText() const { return m_context.versionText; }

 private:
  bool GuardSingleInstance();

  ConsoleContext m_context;
  ConsoleWorkers m_workers;
  // SIGTERM, SIGINT and SIGHUP end the console as its own ways out do: the logon dialog's close
  // while it is open, then the tray menu's "退出".
  win::StopSignalWatch m_stopSignals;
  HANDLE m_log = nullptr;
  HANDLE m_instanceMutex = nullptr;
  std::uintptr_t m_gdiplusToken = 0;
};
