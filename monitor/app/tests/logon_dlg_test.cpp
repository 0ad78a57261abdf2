// The logon dialog on the headless display: the dialog's thread never waits for the check, a
// silent cloud service ends in "登陆超时!", and a stored value too long to keep is refused aloud.
#include "console_fixture.h"

#include <shell/logon_dlg.h>

#include <merix/config.h>
#include <merix/log.h>
#include <net/package.h>
#include <net/testing/log_file.h>
#include <ui/edit.h>
#include <ui/ip_address.h>
#include <win/clock.h>
#include <win/message_loop.h>

#include <chrono>

namespace {

class LogonDlgTest : public ConsoleFixture {};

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
  std::wstring shown;
  CloseNextMessageBox(shown);
  dialog->OnOK();
  ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }));
  EXPECT_EQ(shown, L"密码错误，请重新输入密码!");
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

}  // namespace
