/*
 * Asks for server and password, has m_checker test them in the background and leaves the outcome
 * in m_result for the caller to read after the modal loop. OnOK starts an attempt and a reply
 * timer, and whichever of OnVerdict and OnTimer comes first settles it. m_attempt ties them
 * together: it holds the running attempt's number, and 0 means none. An accepted logon also opens
 * the shared session and writes the configuration before the window closes.
 */
#include "shell/logon_dlg.h"

#include "common/check_boxes.h"
#include "shell/console_messages.h"
#include "common/same_text.h"

#include <merix/config.h>
#include <merix/log.h>
#include <monitor/autostart.h>
#include <ui/canvas.h>
#include <ui/check_box.h>
#include <ui/edit.h>
#include <ui/fonts.h>
#include <ui/image_button.h>
#include <ui/ip_address.h>
#include <ui/label.h>
#include <ui/lang_table.h>
#include <ui/message_box.h>
#include <ui/skin.h>
#include <win/input.h>
#include <win/message_loop.h>
#include <win/stop_signals.h>
#include <win/system_text.h>

#include <cstdio>
#include <cwctype>
#include <memory>

namespace {

// A value of 31 characters is kept and one of 32 is refused.
constexpr int kLongestValue = 31;  // the configuration values the dialog keeps

// Used both to query and to set the automatic start, so the two always speak of the same path.
std::wstring ProgramPath() {
  wchar_t path[4096] = {};
  GetModuleFileNameW(nullptr, path, 4096);
  return path;
}

UIRefPtr<UIEdit> MakeEdit(UIView* parent, int id) {
  UIRefPtr<UIEdit> edit(new UIEdit(parent, id, 0, 0, 250, 24));
  edit->SetBorder(true);
  edit->SetBorderColor(0xFFA3CEE9);
  return edit;
}

}  // namespace

LogonDlg::LogonDlg(ConsoleContext& context, WORD cloudPort) : m_context(context), m_cloudPort(cloudPort) {
  // The rows are counted back from the height: address at 140, password at 110, boxes at 80 and
  // the button at 40.
  const int h = kHeight;
  m_closeButton = UIRefPtr<UIButton3>(
      new UIButton3(this, 1009, 0, 0,
                    LoadSkinImageStates(L"frame-close-n.png", L"frame-close-m.png", L"frame-close-p.png", nullptr)));
  m_closeButton->SetAnchors(-1, 3, 5, -1, 16, 16);
  m_closeButton->SetClickDelegate(UIDelegate<>(this, &LogonDlg::OnCloseButton));
  m_loginButton = UIRefPtr<UIButton3>(new UIButton3(
      this, 1010, 0, 0,
      LoadSkinImageStates(L"logon/btn-logon-n.png", L"logon/btn-logon-m.png", L"logon/btn-logon-p.png", nullptr)));
  m_loginButton->SetAnchors(kWidth / 2 - 80, h - 40, -1, -1, 200, 30);
  m_loginButton->SetClickDelegate(UIDelegate<>(this, &LogonDlg::OnOK));
  m_addressLabel = UIRefPtr<UILable>(new UILable(this, 1015, 0, 0, 76, 20));
  m_addressLabel->SetText(LangTable::GetText(L"主服务器:"));
  m_addressLabel->SetFontSize(12);
  m_addressLabel->SetAnchors(55, h - 140, 10, -1, 76, 20);
  m_address = UIRefPtr<UIIPAdressCtrl>(new UIIPAdressCtrl(this, 1, 0, 0, 250, 24));
  m_address->SetBorderColor(0xFFA3CEE9);
  m_address->SetAnchors(125, h - 140, 42, -1, 250, 24);
  m_passwordLabel = UIRefPtr<UILable>(new UILable(this, 1016, 0, 0, 76, 20));
  m_passwordLabel->SetText(LangTable::GetText(L"密码:"));
  m_passwordLabel->SetFontSize(12);
  m_passwordLabel->SetAnchors(85, h - 110, 10, -1, 76, 20);
  m_password = MakeEdit(this, 1017);
  m_password->SetPassword(true);
  m_password->SetLimit(20);
  m_password->SetAnchors(125, h - 110, 42, -1, 250, 24);
  m_remember = MakeConsoleCheck(this, 1019, L"记住密码");
  m_remember->SetAnchors(125, h - 80, -1, -1, 76, 24);
  m_remember->SetClickDelegate(UIDelegate<>(this, &LogonDlg::OnRemember));
  m_autoStart = MakeConsoleCheck(this, 1020, L"开机自动启动");
  m_autoStart->SetAnchors(215, h - 80, -1, -1, 120, 24);
  m_autoStart->SetClickDelegate(UIDelegate<>(this, &LogonDlg::SetAutoStart));
  m_cloud = LoadSkinImage(L"cloud.png");
  m_banner = LoadSkinImage(L"logon/logon.png");
  // Needs the address and password fields to exist, as it fills them, and must come before the box
  // below is ticked according to the stored password.
  LoadConfig();
  m_remember->SetChecked(!m_storedPassword.empty());
  m_autoStart->SetChecked(IsAutoStart(ProgramPath()));
  m_password->SetFocus();
}

// On false, out is empty rather than holding the fallback, so callers can go on with it as with a
// missing value.
bool LogonDlg::ReadConfigValue(const wchar_t* key, const wchar_t* fallback, std::wstring& out) {
  wchar_t value[1024] = {};
  AfxGetConfigString(L"config", key, value, 1024, fallback);
  out = value;
  if (out.size() <= kLongestValue) return true;
  // A longer value cannot be kept whole: refused and said, never cut silently.
  wchar_t text[160];
  std::swprintf(text, 160, L"配置项“%ls”超过%d个字符，已忽略。", key, kLongestValue);
  Tell(text);
  out.clear();
  return false;
}

// A refused value simply leaves its field without text, and OnOK then asks the user for it.
bool LogonDlg::LoadConfig() {
  ReadConfigValue(L"serverip", L"127.0.0.1", m_serverIp);
  ReadConfigValue(L"pwd", L"", m_storedPassword);
  m_passwordText = m_storedPassword;
  // The stored text is turned into the number to check by PasswordTextNumber, whereas typed text
  // goes through TypedPasswordNumber in OnOK.
  m_expectedNumber = PasswordTextNumber(m_storedPassword);
  m_address->SetAddress(m_serverIp);
  m_password->SetText(m_passwordText);
  return true;
}

bool LogonDlg::SaveConfig() {
  if (m_passwordText != m_storedPassword) AfxSetConfigString(L"config", L"pwd", m_passwordText.c_str());
  AfxSetConfigString(L"config", L"serverip", m_serverIp.c_str());
  return true;
}

// The box runs a message loop of its own, so timer ticks and verdicts still reach the dialog while
// it is open. That is why OnTimer and OnVerdict clear m_attempt before they call this.
void LogonDlg::Tell(const wchar_t* text) {
  ShowMessageBox(m_hWnd, L"提示", LangTable::GetText(text), LoadSkinImage(L"stauts/connect-unok.png"));
}

void LogonDlg::OnOK() {
  if (m_attempt != 0) return;  // a check is on its way
  m_serverIp = m_address->GetAddress();
  // An address field with nothing filled in may read as just its three dots, which counts as
  // empty.
  if (m_serverIp.empty() || SameTextIgnoringCase(m_serverIp, L"...")) {
    Tell(L"请输入服务器IP地址!");
    m_address->SetFocus();
    return;
  }
  m_passwordText = m_password->GetText();
  if (m_passwordText.empty()) {
    Tell(L"请输入密码!");
    m_password->SetFocus();
    return;
  }
  // Text equal to the stored one is in the stored form, for which LoadConfig has already worked
  // out the number; only differing text is converted as typed.
  if (m_passwordText != m_storedPassword) m_expectedNumber = TypedPasswordNumber(m_passwordText);
  // The callback gets a copy of the window handle and not this, so it touches no member of the
  // dialog from wherever it runs.
  const HWND window = m_hWnd;
  // The callback only posts the attempt number. The message is handled once OnOK has returned to
  // the loop, so m_attempt is set by the time OnVerdict compares it, and the result itself is
  // fetched there with Take.
  m_attempt = m_checker.Start(m_serverIp, m_cloudPort, m_expectedNumber, [window](DWORD attempt, LogonVerdict) {
    PostMessageW(window, WM_LOGON_VERDICT, attempt, 0);
  });
  SetTimer(kReplyTimer, kReplyWaitMs);
}

// The outcome and the server, never the password.
void LogonDlg::LogVerdict(LogonVerdict verdict) {
  // Anything other than Accepted or Denied is logged as no answer.
  const wchar_t* outcome = verdict == LogonVerdict::Accepted ? L"accepted"
                           : verdict == LogonVerdict::Denied ? L"refused: wrong password"
                                                             : L"failed: the cloud service did not answer";
  AfxLogWrite(AfxGetProgramLog(), L"LogonDlg::OnOK->logon to %s:%u %s.", m_serverIp.c_str(),
              static_cast<unsigned>(m_cloudPort), outcome);
}

bool LogonDlg::OnTimer(UINT_PTR id) {
  if (id != kReplyTimer) return true;
  // A tick that finds no attempt running shows nothing.
  if (m_attempt != 0) {
    AfxLogWrite(AfxGetProgramLog(), L"LogonDlg::OnOK->logon to %s:%u timed out.", m_serverIp.c_str(),
                static_cast<unsigned>(m_cloudPort));
    m_attempt = 0;  // a verdict that comes later is not taken
    Tell(L"登陆超时!");
  }
  return false;
}

void LogonDlg::OnVerdict(DWORD attempt) {
  LogonAttemptResult result;
  // Drops verdicts nobody waits for. If attempt 3 timed out, m_attempt is 0, or 4 after a new try,
  // and the late message with 3 matches neither.
  if (attempt != m_attempt || !m_checker.Take(attempt, result)) return;
  m_attempt = 0;
  // Stopped before any message box opens, so the timer cannot tick for an attempt already settled.
  KillTimer(kReplyTimer);
  LogVerdict(result.verdict);
  switch (result.verdict) {
    case LogonVerdict::Failed:
      // The user reads the same text as after a timeout; only the log tells the two apart.
      Tell(L"登陆超时!");
      return;
    case LogonVerdict::Denied:
      Tell(L"密码错误，请重新输入密码!");
      m_password->SetFocus();
      return;
    case LogonVerdict::Accepted:
      // The links pass the logon again with it after the server comes back.
      m_context.session->Begin(m_serverIp, m_cloudPort, m_expectedNumber);
      // From here on the text is the one the service returned, so SaveConfig below writes that and
      // not what was typed.
      m_passwordText = result.storedText;
      if (m_remember->IsChecked()) SaveConfig();
      // Outside the condition because the address is kept even when the password is not to be
      // remembered.
      AfxSetConfigString(L"config", L"serverip", m_serverIp.c_str());
      ::ShowWindow(m_hWnd, SW_HIDE);
      // Set before the close is posted, since DoLogon reads it as soon as the modal loop has
      // ended.
      m_result = kResultOk;
      ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      return;
  }
}

// Ticked, the box keeps the address at once; the password is kept only as the cloud service's
// text once a logon passed (OnVerdict), never as typed.
void LogonDlg::OnRemember() {
  if (m_remember->IsChecked()) {
    m_serverIp = m_address->GetAddress();
    AfxSetConfigString(L"config", L"serverip", m_serverIp.c_str());
  } else {
    // Unticking removes the password from the configuration at once, without waiting for a logon.
    AfxSetConfigString(L"config", L"pwd", L"");
  }
}

// The leading :: picks the free function, which the member of the same name would otherwise hide.
void LogonDlg::SetAutoStart() { ::SetAutoStart(m_autoStart->IsChecked(), ProgramPath()); }

void LogonDlg::OnCloseButton() {
  // Zero tells DoLogon that the dialog was left without a logon.
  m_result = 0;
  ::ShowWindow(m_hWnd, SW_HIDE);
  ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

// Deals with the posted verdict, the stop signal and the Enter key itself and passes the rest to
// UIFrame.
LRESULT LogonDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LOGON_VERDICT) {
    OnVerdict(static_cast<DWORD>(wParam));
    return 0;
  }
  if (message == win::StopSignalMessage()) {
    // wParam carries the signal number; sigabbrev_np gives its name without the prefix, so SIGTERM
    // comes as "TERM" and the log shows "SIGTERM".
    AfxLogWrite(AfxGetProgramLog(), L"LogonDlg->SIG%S: the logon dialog closes.",
                sigabbrev_np(static_cast<int>(wParam)));
    // As its close button, though a message box of its own may be open: the quit ends that box's
    // loop and then the dialog's, which the application closes.
    m_result = 0;
    ::PostQuitMessage(0);
    return 0;
  }
  if (message == WM_KEYDOWN && wParam == VK_RETURN) {
    // Enter acts like the logon button, and during a running check OnOK returns at once, so
    // repeated presses start nothing more.
    OnOK();
    return 0;
  }
  if (message == WM_KEYDOWN && wParam == VK_ESCAPE) ::ShowWindow(m_hWnd, SW_HIDE);
  return UIFrame::WindowProc(message, wParam, lParam);
}

void LogonDlg::OnPaint(UICanvas& canvas) {
  // The title strip takes the top 22 pixels and the body the rest; the banner starts right below
  // the strip.
  canvas.FillRect(0xFF353840, 0, 0, GetWidth(), 22);
  canvas.FillRect(0xFFEBF2F9, 0, 22, GetWidth(), GetHeight() - 22);
  Gdiplus::Font* font = CreateUIFont(12, false);
  canvas.DrawText(L"QelvoOrvessa  " + m_context.versionText, 0xFF74BBFE, kTextVCenter, 20, 0, 300, 22, font);
  delete font;
  if (m_cloud) canvas.DrawImageAt(2, 4, m_cloud);
  if (m_banner) canvas.DrawImageAt(0, 22, m_banner);
}

void LogonDlg::Destroy() {
  // Goes first so that no reply tick arrives while the controls are being released.
  KillTimer(kReplyTimer);
  m_closeButton = nullptr;
  m_loginButton = nullptr;
  m_address = nullptr;
  m_password = nullptr;
  m_addressLabel = nullptr;
  m_passwordLabel = nullptr;
  m_remember = nullptr;
  m_autoStart = nullptr;
  // The dialog owns these two images. Setting the pointers to null after the delete keeps a second
  // Destroy from freeing them again.
  delete m_cloud;
  m_cloud = nullptr;
  delete m_banner;
  m_banner = nullptr;
  UIFrame::Destroy();
}
