// The logon dialog: the main server's address and the console password, checked against the
// cloud service on a worker. The dialog's thread never waits: the verdict arrives as a posted
// message and a 3-second timer reports "登陆超时!" when none came. Result 1010 means success.
#pragma once

#include "shell/console_context.h"

#include <monitor/logon_check.h>
#include <ui/frame.h>

#include <string>

class UIButton3;
class UICheck2;
class UIEdit;
class UIIPAdressCtrl;
class UILable;

class LogonDlg : public UIFrame {
 public:
  static constexpr int kWidth = 420, kHeight = 270, kResultOk = 1010;
  static constexpr UINT_PTR kReplyTimer = 1;
  static constexpr UINT kReplyWaitMs = 3000;

  LogonDlg(ConsoleContext& context, WORD cloudPort);

  bool LoadConfig();
  bool SaveConfig();
  void OnOK();
  void SetAutoStart();
  void OnRemember();
  void OnCloseButton();

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;
  bool OnTimer(UINT_PTR id) override;

  int m_result = 0;
  std::wstring m_serverIp;
  UIRefPtr<UIButton3> m_closeButton;
  UIRefPtr<UIButton3> m_loginButton;
  UIRefPtr<UIIPAdressCtrl> m_address;
  UIRefPtr<UIEdit> m_password;
  UIRefPtr<UILable> m_addressLabel;
  UIRefPtr<UILable> m_passwordLabel;
  UIRefPtr<UICheck2> m_remember;
  UIRefPtr<UICheck2> m_autoStart;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnVerdict(DWORD attempt);
  void LogVerdict(LogonVerdict verdict);
  void Tell(const wchar_t* text);
  bool ReadConfigValue(const wchar_t* key, const wchar_t* fallback, std::wstring& out);

  ConsoleContext& m_context;
  WORD m_cloudPort;
  LogonChecker m_checker;
  DWORD m_attempt = 0;  // the check waited for, 0 when none
  std::wstring m_storedPassword;
  std::wstring m_passwordText;
  DWORD m_expectedNumber = 0;
  Gdiplus::Image* m_cloud = nullptr;
  Gdiplus::Image* m_banner = nullptr;
};
