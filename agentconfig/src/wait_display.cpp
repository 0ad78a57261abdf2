// The status line while the worker waits for the billing agent: what it waits for and how long
// it has waited, so that a wait of minutes is not taken for a hang.
#include "config_dialog.h"
#include "dialog_resources.h"
#include "host_facts.h"

#include <win/format.h>

namespace agentconfig {
namespace {

constexpr UINT_PTR kWaitTimer = 1;
constexpr UINT kWaitTickMs = 1000;

}  // namespace

void CtolvaneconfigDlg::SetRestStatus(const std::wstring& text) {
  m_restStatus = text;
  if (!m_waitCommand) SetItemText(IDC_STATUS, text);
}

std::wstring CtolvaneconfigDlg::WaitText(DWORD command) {
  switch (command) {
    case CMD_APPLY_SETTINGS:
      return FormatWide(L"正在连接数据库...(%s)", m_applyLabel.c_str());
    case CMD_TEST_CONNECTION:
      return FormatWide(L"正在尝试连接...(%s)", m_testLabel.c_str());
    case CMD_DB_STATE:
      return L"正在查询数据库状态...";
    case CMD_SERVER_STATE:
      return L"正在查询服务器状态...";
    case CMD_CONNECT_SERVER:
      return L"正在连接Qelvo服务器...";
    case CMD_DISCONNECT_SERVER:
      return L"正在断开Qelvo服务器...";
    default:
      return L"正在等待计费代理...";
  }
}

LRESULT CtolvaneconfigDlg::OnAgentWaiting(WPARAM command, LPARAM) {
  if (m_tornDown) return 0;
  m_waitCommand = static_cast<DWORD>(command);
  m_waitStart = std::chrono::steady_clock::now();
  // Without the billing interface no agent answers: the line says so for as long as it waits.
  m_waitCounts = BillingInterfaceRunning();
  m_waitText = m_waitCounts ? WaitText(m_waitCommand) : kInterfaceNotRunning;
  ShowWait();
  SetTimer(kWaitTimer, kWaitTickMs);
  return 0;
}

void CtolvaneconfigDlg::OnTimer(UINT_PTR id) {
  if (id == kWaitTimer && m_waitCommand) ShowWait();
}

void CtolvaneconfigDlg::ShowWait() {
  const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_waitStart);
  if (m_waitCounts && waited.count() > 0)
    SetItemText(IDC_STATUS, FormatWide(L"%s 已等待%d秒", m_waitText.c_str(), static_cast<int>(waited.count())));
  else
    SetItemText(IDC_STATUS, m_waitText);
}

void CtolvaneconfigDlg::EndWait() {
  if (!m_waitCommand) return;
  m_waitCommand = 0;
  KillTimer(kWaitTimer);
  SetItemText(IDC_STATUS, m_restStatus);
}

}  // namespace agentconfig
