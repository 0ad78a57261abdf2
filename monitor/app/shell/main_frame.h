// The console's main window: the main view, the notification-area icon with its menu, the two
// alerts, and the handling of what the workers post. Its threads belong to the application
// (ConsoleWorkers), which joins them after the windows are gone.
#pragma once

#include "shell/console_context.h"
#include "shell/console_workers.h"
#include "shell/main_view.h"

#include <ui/frame.h>
#include <win/raise_window.h>

#include <optional>

// The named mapping that holds the main window's handle; its name is also the doorbell that a
// second start rings to bring this window forward.
extern const wchar_t kShareFileName[];

class CUIMainFrame : public UIFrame {
 public:
  CUIMainFrame(ConsoleContext& context, ConsoleWorkers& workers);

  void AddTrayIcon();
  void RemoveTrayIcon();
  void SetVoiceLinkState(bool up);
  void ShowFrame();
  void HideFrame();
  void MinimizeFrame();
  void OnTrayNotify(LPARAM mouse);
  void OnShowMainWindow();
  // The tray menu's "退出", and a stop signal's way out (SIGTERM, SIGINT, SIGHUP): the message
  // loops end, then the application closes this window.
  void Exit();
  bool WriteShareFile();

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  UIRefPtr<UIMainView> m_mainView;
  bool m_voiceLinkUp = true;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The settings and link threads; false when they could not be started.
  virtual bool StartWorkers();

 private:
  void OnCreateWindow();
  void SetIcons(HICON icon);
  void LogVoiceLink(bool reached);

  ConsoleContext& m_context;
  ConsoleWorkers& m_workers;
  HICON m_trayIcon = nullptr;
  HBITMAP m_callAlertSkin = nullptr;
  HBITMAP m_evasionAlertSkin = nullptr;
  HICON m_alertIcon = nullptr;
  UINT m_taskbarCreated = 0;
  UINT m_refreshData = 0;
  win::InstanceShareFile m_shareFile;
  bool m_workersRunning = false;
  std::optional<bool> m_voiceLinkLogged;  // what the log last said of the voice service
};
