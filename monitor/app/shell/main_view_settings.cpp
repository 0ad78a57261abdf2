// The main view's settings button: the settings dialog runs modally over the main view, and a save
// sends the console's options to the voice service.
#include "shell/main_view.h"
#include "settings/settings_dlg.h"

#include <monitor/net_work.h>
#include <net/protocol/monitor_options.h>
#include <net/protocol/voice_commands.h>
#include <win/clock.h>

namespace {
// Several polls of the settings: long enough for the save to be answered on a slow link.
constexpr ULONGLONG kSaveEchoWaitMs = 10000;
}  // namespace

void UIMainView::OnSettingsClick() {
  if (m_settingsDialog) return;
  const UIRefPtr<UIMainView> keep(this);  // the view may be torn down while the dialog runs
  UIRefPtr<SystemSetDlg> dialog(new SystemSetDlg(m_context.options, GetHWND()));
  dialog->m_save = UIDelegate<>(this, &UIMainView::OnSaveSettings);
  m_settingsDialog = dialog;
  const UIRect view = GetScreenRect();
  if (dialog->Create(view.x + (view.width - SystemSetDlg::kWidth) / 2,
                     view.y + (view.height - SystemSetDlg::kHeight) / 2, SystemSetDlg::kWidth, SystemSetDlg::kHeight,
                     L"系统设置", WS_POPUP, WS_EX_APPWINDOW | WS_EX_TOPMOST))
    dialog->RunModalLoop();
  dialog->m_save = {};
  if (dialog->m_hWnd) ::DestroyWindow(dialog->m_hWnd);
  m_settingsDialog = nullptr;
}

void UIMainView::OnSaveSettings() {
  std::string json;
  BuildSettingsJson(m_context.options.Snapshot(), json);
  if (json.empty()) return;
  m_pendingSave = PendingSave{json, GetTickCount64() + kSaveEchoWaitMs};
  CNetWork::Instance().PushCmd(NetCmdItem::Make(CMD_SAVE_SYSSET, json));
}

bool UIMainView::TakesSettingsReply(const MonitorOptions& served) {
  if (!m_pendingSave) return true;
  std::string json;
  BuildSettingsJson(served, json);
  if (json != m_pendingSave->json && GetTickCount64() < m_pendingSave->until) return false;
  m_pendingSave.reset();  // shown back, or the save never arrived: the service's options count
  return true;
}

// Ends the dialog's modal loop; the click that opened it deletes it.
void UIMainView::CloseSettingsDialog() {
  if (m_settingsDialog && m_settingsDialog->m_hWnd) ::ShowWindow(m_settingsDialog->m_hWnd, SW_HIDE);
}
