// The seat client's top-level window. It is never shown: it holds the tray icon and its blinking,
// the main view with the two windows the customer sees, the share file and the raise doorbell of
// the single-instance guard, and it hands the threads' posted news to the main view.
#pragma once

#include <ui/frame.h>
#include <win/raise_window.h>

#include "main_view.h"

struct SeatCore;

extern const wchar_t kShareFileName[];  // "_tolvaneclient_mapfile"

class CUIMainFrame : public UIFrame {
 public:
  static constexpr UINT_PTR kBlinkTimer = 1000;
  static constexpr UINT kBlinkHalfPeriodMs = 500;
  // Only while a state file is named (tests of the running program).
  static constexpr UINT_PTR kStateTimer = 1002;
  static constexpr UINT kStatePeriodMs = 300;
  static constexpr UINT kTrayId = 1;
  static constexpr int kMenuOpen = 1000, kMenuChat = 1031, kMenuExit = 1011;

  // programText: shown after the titles of the call and chat windows.
  explicit CUIMainFrame(SeatCore& core, std::wstring programText = L"");
  ~CUIMainFrame() override;

  // Blink rule: the other window in view stops blinking; else blink while connected with an
  // unread front-desk message.
  void UpdateBlink(UIFrame* otherWindow);
  void StopBlinking();
  bool IsBlinking() const { return m_blinking; }
  bool IsConnected() const { return m_connected; }
  void SetStateIcon(bool connected);
  UIMainView* MainView() { return m_mainView.get(); }
  // The tray menu's "退出", and a stop signal's way out (SIGTERM, SIGINT, SIGHUP): the message
  // loops end, then the application closes this window.
  void Exit();

  bool OnTimer(UINT_PTR id) override;
  void Layout() override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnClose();

 private:
  int OnCreateFrame();
  void OnAfterCreate();
  void OnTrayNotify(LPARAM what);
  void OnOpenChat();
  void ShowTrayMenu();
  void AddTrayIcon();
  void DeleteTrayIcon();
  void SetTrayIcon(HICON icon);
  void ShowStateIcon();
  bool WriteShareFile();

  SeatCore& m_core;
  const std::wstring m_programText;
  UIRefPtr<UIMainView> m_mainView;
  HICON m_trayIcon = nullptr;
  bool m_connected = false;
  bool m_blinking = false;
  bool m_blinkShown = false;
  win::InstanceShareFile m_shareFile;
  const UINT m_taskbarCreated;
};
