// The logon dialog on the headless display: the dialog's thread never waits for the check, a
// silent cloud service ends in "登陆超时!", and a stored value too long to keep is refused aloud.
#include "console_fixture.h"

#include <shell/logon_dlg.h>

#include <merix/config.h>
#include <merix/log.h>
#include <monitor/logon_check.h>
#include <net/package.h>
#include <net/protocol/password_text.h>
#include <net/testing/log_file.h>
#include <ui/check_box.h>
#include <ui/edit.h>
#include <ui/ip_address.h>
#include <win/clock.h>
#include <win/message_loop.h>
#include <win/unicode.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

class LogonDlgTest : public ConsoleFixture {
 protected:
  // Presses the login button and returns what the message box that follows says.
  static std::wstring LogOnAndReadBox(LogonDlg& dialog) {
    std::wstring shown;
    CloseNextMessageBox(shown);
    dialog.OnOK();
    EXPECT_TRUE(PumpUntil([&] { return !shown.empty(); }));
    return shown;
  }
};

TEST_F(LogonDlgTest, ASilentCloudServiceEndsInATimeOutWithoutBlockingTheDialog) {
  loopback::RecordingPeer silent;
  silent.HoldRequests();
  UIRefPtr<LogonDlg> dialog(new LogonDlg(*context, silent.Port()));
  ASSERT_TRUE(dialog->Create(0, 0, LogonDlg::kWidth, LogonDlg::kHeight, L"logon", WS_POPUP | WS_VISIBLE, 0));
  dialog->m_password->SetText(L"1234");
  const auto start = std::chrono::steady_clock::now();
  dialog->OnOK();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));  // no wait in OnOK
  ASSERT_EQ(silent.WaitFor(1).size(), 1u);
  std::wstring shown;
  CloseNextMessageBox(shown);
  ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }));  // the 3-second timer
  EXPECT_EQ(shown, L"登陆超时!");
  EXPECT_EQ(dialog->m_result, 0);
  DestroyWindow(dialog->m_hWnd);
}

// Each logon's outcome reaches the console's log with the server, never the password.
TEST_F(LogonDlgTest, AWrongPasswordIsToldAndLoggedWithoutThePassword) {
  loopback::RecordingPeer cloud("127.0.0.1", 0, [](const std::vector<BYTE>& request) {
    std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
    package reply;
    reply.Init(bytes.data(), U32At(request, 8), U32At(request, 12));
    reply.WriteByte(0);  // not the stored password
    bytes.resize(reply.Length());
    return bytes;
  });
  HANDLE log = AfxLogOpen(L"tolvanemonitor");
  UIRefPtr<LogonDlg> dialog(new LogonDlg(*context, cloud.Port()));
  ASSERT_TRUE(dialog->Create(0, 0, LogonDlg::kWidth, LogonDlg::kHeight, L"logon", WS_POPUP | WS_VISIBLE, 0));
  dialog->m_address->SetAddress(L"127.0.0.1");
  dialog->m_password->SetText(L"guess4321");
  EXPECT_EQ(LogOnAndReadBox(*dialog), L"密码错误，请重新输入密码!");
  DestroyWindow(dialog->m_hWnd);
  AfxLogClose(&log);
  const std::string text = ReadLogFile(home, "tolvanemonitor");
  EXPECT_NE(text.find("logon to 127.0.0.1:" + std::to_string(cloud.Port()) + " refused: wrong password."),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("guess4321"), std::string::npos);
}

TEST_F(LogonDlgTest, AStoredValueOverThirtyOneCharactersIsRefusedWithAMessage) {
  AfxSetConfigString(L"config", L"pwd", std::wstring(32, L'7').c_str());
  std::wstring shown;
  CloseNextMessageBox(shown);
  UIRefPtr<LogonDlg> dialog(new LogonDlg(*context, context->ports.cloud));
  EXPECT_EQ(shown, L"配置项“pwd”超过31个字符，已忽略。");
  EXPECT_EQ(dialog->m_password->GetText(), L"");  // never cut to 31 characters
  ASSERT_TRUE(dialog->Create(0, 0, LogonDlg::kWidth, LogonDlg::kHeight, L"logon", WS_POPUP, 0));
  DestroyWindow(dialog->m_hWnd);
}

// The stored address fills the four fields of the address control; anything that is not four
// parts leaves them empty, and an empty address is refused before any check is sent.
TEST_F(LogonDlgTest, TheStoredAddressFillsTheAddressControl) {
  const struct {
    const wchar_t* stored;
    const wchar_t* shown;
  } cases[] = {
      {L"192.168.1.20", L"192.168.1.20"},
      {L"10.0.0.1", L"10.0.0.1"},
      {L"300.1.1.1", L"..."},
      {L"server", L"..."},
  };
  for (const auto& c : cases) {
    AfxSetConfigString(L"config", L"serverip", c.stored);
    UIRefPtr<LogonDlg> dialog(new LogonDlg(*context, context->ports.cloud));
    EXPECT_EQ(dialog->m_address->GetAddress(), c.shown) << c.stored;
    ASSERT_TRUE(dialog->Create(0, 0, LogonDlg::kWidth, LogonDlg::kHeight, L"logon", WS_POPUP, 0));
    DestroyWindow(dialog->m_hWnd);
  }
}

TEST_F(LogonDlgTest, AnEmptyAddressIsRefusedBeforeAnyCheck) {
  AfxSetConfigString(L"config", L"serverip", L"");
  UIRefPtr<LogonDlg> dialog(new LogonDlg(*context, context->ports.cloud));
  ASSERT_TRUE(dialog->Create(0, 0, LogonDlg::kWidth, LogonDlg::kHeight, L"logon", WS_POPUP | WS_VISIBLE, 0));
  dialog->m_password->SetText(L"1234");
  std::wstring shown;
  CloseNextMessageBox(shown);
  dialog->OnOK();
  EXPECT_EQ(shown, L"请输入服务器IP地址!");
  EXPECT_TRUE(dialog->m_address->GetField(1)->IsFocused());
  DestroyWindow(dialog->m_hWnd);
}

// The cloud service keeps the console's password as the decimal text of its number; it answers
// that text to the number of the same password.
std::wstring StoredTextOf(const std::wstring& password) {
  return std::to_wstring(static_cast<int>(TypedPasswordNumber(password)));
}

loopback::RecordingPeer::Answer CloudStoring(const std::wstring& stored) {
  return [stored](const std::vector<BYTE>& request) {
    std::vector<BYTE> bytes(PACKAGE_BUFFER_SIZE);
    package reply;
    reply.Init(bytes.data(), U32At(request, 8), U32At(request, 12));
    const bool same = request.size() >= PACKAGE_HEADER_SIZE + 4 && U32At(request, 40) == PasswordTextNumber(stored);
    reply.WriteByte(same ? 1 : 0);
    if (same) reply.WriteWStr(stored.c_str());
    bytes.resize(reply.Length());
    return bytes;
  };
}

// "记住密码" across starts of the console: each dialog is a new one that reads the settings file
// in the program folder again.
class LogonRemember : public LogonDlgTest {
 protected:
  void TearDown() override {
    if (dialog && dialog->m_hWnd) DestroyWindow(dialog->m_hWnd);
    dialog.Reset();
    LogonDlgTest::TearDown();
  }
  void Open(WORD cloudPort) {
    if (dialog && dialog->m_hWnd) DestroyWindow(dialog->m_hWnd);
    dialog = UIRefPtr<LogonDlg>(new LogonDlg(*context, cloudPort));
    ASSERT_TRUE(dialog->Create(0, 0, LogonDlg::kWidth, LogonDlg::kHeight, L"logon", WS_POPUP | WS_VISIBLE, 0));
  }
  void ClickRemember() {
    dialog->m_remember->OnLButtonDown(5, 5);
    dialog->m_remember->OnLButtonUp(5, 5);
  }
  void LogOn() {
    dialog->OnOK();
    ASSERT_TRUE(PumpUntil([&] { return dialog->m_result == LogonDlg::kResultOk; }));
  }
  std::string SettingsFile() const {
    std::ifstream in(home / "config/settings.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  UIRefPtr<LogonDlg> dialog;
};

TEST_F(LogonRemember, ATickedLogonIsRememberedAcrossARestart) {
  const std::wstring stored = StoredTextOf(L"secret");
  loopback::RecordingPeer cloud("127.0.0.1", 0, CloudStoring(stored));
  ASSERT_NO_FATAL_FAILURE(Open(cloud.Port()));
  EXPECT_FALSE(dialog->m_remember->IsChecked());
  dialog->m_address->SetAddress(L"127.0.0.1");
  dialog->m_password->SetText(L"secret");
  ClickRemember();
  ASSERT_TRUE(dialog->m_remember->IsChecked());
  ASSERT_NO_FATAL_FAILURE(LogOn());
  const std::string settings = SettingsFile();
  EXPECT_NE(settings.find("pwd=" + WideToUtf8(stored)), std::string::npos) << settings;
  EXPECT_NE(settings.find("serverip=127.0.0.1"), std::string::npos) << settings;
  EXPECT_EQ(settings.find("secret"), std::string::npos) << "never the typed password";

  ASSERT_NO_FATAL_FAILURE(Open(cloud.Port()));  // the next start
  EXPECT_TRUE(dialog->m_remember->IsChecked());
  EXPECT_TRUE(dialog->m_password->IsPassword()) << "shown masked";
  EXPECT_EQ(dialog->m_password->GetText(), stored);
  EXPECT_EQ(dialog->m_address->GetAddress(), L"127.0.0.1");
  ASSERT_NO_FATAL_FAILURE(LogOn());  // Enter without typing
  const auto requests = cloud.WaitFor(2);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(U32At(requests[1], 40), TypedPasswordNumber(L"secret"));
}

TEST_F(LogonRemember, ClearingTheBoxForgetsThePassword) {
  const std::wstring stored = StoredTextOf(L"secret");
  AfxSetConfigString(L"config", L"pwd", stored.c_str());
  ASSERT_NO_FATAL_FAILURE(Open(context->ports.cloud));
  ASSERT_TRUE(dialog->m_remember->IsChecked());
  ClickRemember();
  EXPECT_FALSE(dialog->m_remember->IsChecked());
  const std::string settings = SettingsFile();
  EXPECT_NE(settings.find("pwd=\n"), std::string::npos) << settings;
  ASSERT_NO_FATAL_FAILURE(Open(context->ports.cloud));  // the next start
  EXPECT_FALSE(dialog->m_remember->IsChecked());
  EXPECT_EQ(dialog->m_password->GetText(), L"");
}

// Ticking the box keeps the address; the password is kept only as the cloud service's text, after
// a logon that passed: a typed password never reaches the settings file.
TEST_F(LogonRemember, TickingTheBoxNeverStoresTheTypedPassword) {
  loopback::RecordingPeer cloud("127.0.0.1", 0, CloudStoring(StoredTextOf(L"other")));
  ASSERT_NO_FATAL_FAILURE(Open(cloud.Port()));
  dialog->m_address->SetAddress(L"127.0.0.5");
  dialog->m_password->SetText(L"secret");
  ClickRemember();
  EXPECT_NE(SettingsFile().find("serverip=127.0.0.5"), std::string::npos) << SettingsFile();
  dialog->m_address->SetAddress(L"127.0.0.1");
  ASSERT_EQ(LogOnAndReadBox(*dialog), L"密码错误，请重新输入密码!");
  ClickRemember();
  ClickRemember();  // ticked again after the failed attempt
  EXPECT_EQ(SettingsFile().find("secret"), std::string::npos) << SettingsFile();
  ASSERT_NO_FATAL_FAILURE(Open(cloud.Port()));
  EXPECT_FALSE(dialog->m_remember->IsChecked());
  EXPECT_EQ(dialog->m_password->GetText(), L"");
}

}  // namespace
