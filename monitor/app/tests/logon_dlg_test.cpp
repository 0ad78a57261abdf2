// The logon dialog on the headless display: the dialog's thread never waits for the check, a
// silent cloud service ends in "登陆超时!", and a stored value too long to keep is refused aloud.
#include "console_fixture.h"

#include <logon_dlg.h>

#include <merix/config.h>
#include <ui/edit.h>
#include <ui/message_box.h>
#include <win/clock.h>
#include <win/message_loop.h>

#include <chrono>

namespace {

// Closes the next message box as soon as it shows, from inside whatever loop runs then (the box is
// modal), and keeps its text.
std::wstring* g_shown = nullptr;

void CloseBoxWhenShown(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowW(nullptr, L"提示");
  if (!box || !IsWindowVisible(box)) return;
  ::KillTimer(nullptr, id);
  auto* dialog = static_cast<CMessageBoxDlg*>(CWnd::FromHandle(box));
  *g_shown = dialog->GetMessageText();
  dialog->OnOK();
}

void CloseNextMessageBox(std::wstring& shown) {
  g_shown = &shown;
  ::SetTimer(nullptr, 0, 10, CloseBoxWhenShown);
}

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

}  // namespace
