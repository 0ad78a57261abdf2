// The program: one instance per PC (the mutex "TolvaneConfig"), its log, and the dialog run modally.
#pragma once

#include <mfc/afxwin.h>
#include <win/stop_signals.h>

#include <string>

namespace agentconfig {

class CtolvaneconfigApp : public CWinApp {
 public:
  CtolvaneconfigApp();
  BOOL InitInstance() override;
  int ExitInstance() override;

  std::wstring m_folder;  // with the trailing separator
  std::wstring m_fileName;

 private:
  HANDLE m_instanceMutex = nullptr;
  HANDLE m_log = nullptr;
  ULONG_PTR m_gdiplusToken = 0;
  // SIGTERM, SIGINT and SIGHUP end the tool as its close button does.
  win::StopSignalWatch m_stopSignals;
};

}  // namespace agentconfig
