// The one view of the main frame: the tab bar, the three pages, the bottom panel, and the
// switchboard between the pages and the two request queues. Replies and pushes arrive on the
// links' workers; they only land in the inbox, and the window thread handles them.
#pragma once

#include "shell/bottom_panel.h"
#include "calls/call_admin_view.h"
#include "cast/cast_page.h"
#include "evasion/evasion_page.h"
#include "shell/console_context.h"
#include "shell/navibar.h"
#include "shell/reply_inbox.h"
#include "settings/settings_dlg.h"

#include <net/package.h>
#include <ui/image_button.h>
#include <ui/flat_button.h>
#include <ui/tab_bar.h>
#include <ui/view.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIMainView : public UIView {
 public:
  static constexpr int kTabBarHeight = 62, kPageWidth = 800, kPageHeight = 473;
  static constexpr UINT_PTR kStateDumpTimer = 7001, kInboxTimer = 7002;
  // What waits is taken in slices of at most kInboxSlice, at least kInboxPaceMs apart: however
  // fast pushes come, the window spends a bounded share of its time on them.
  static constexpr size_t kInboxSlice = 256;
  static constexpr ULONGLONG kInboxPaceMs = 20;

  // window: the frame that is woken when packages arrive.
  UIMainView(const UIRefPtr<UIView>& parent, int id, ConsoleContext& context, HWND window);

  // The voice service's link's reply callback, on its worker and its push listener: reads the
  // package there and leaves the window thread only what it shows.
  static void OnNetCallback(void* self, std::unique_ptr<BYTE[]> buffer, DWORD length);
  // The voice end's link's: its answers carry nothing the console shows, so they go no further.
  static void OnVoiceEndCallback(void* self, std::unique_ptr<BYTE[]> buffer, DWORD length);
  // On the window thread, when woken: a slice of what waits, now or once the pace allows.
  void DrainInbox();
  // A package of the voice service handled at once on the window thread, as if it had arrived.
  void OnNetMsg(package& reader);
  // The badge and the alert follow once the replies at hand are handled (FlushCallCount).
  void OnReply(ServiceReply& reply);

  void LoadNavibar();
  void SwitchTab(int id);
  void QueryCastLists();
  void OnCallAdminRequest(int id, std::wstring text1, std::wstring text2, std::wstring text3);
  void OnCastRequest(int id, std::wstring text1, std::wstring text2, std::wstring text3);
  void SendChatToSeat(const std::wstring& ip, const std::wstring& host, const std::wstring& message);
  void OnCastBusy(int seconds);
  // The "设置" button: runs the settings dialog unless one is open.
  void OnSettingsClick();
  void OnSaveSettings();
  void SetChargeAgentState(bool connected);
  void SetVoiceEndState(bool up, DWORD ipv4);
  void UpdateCallCount();

  // The test view of what the windows show, when the environment asks for it.
  void DumpState();

  void OnCreated() override;
  bool OnTimer(UINT_PTR id) override;
  void Destroy() override;
  void Layout() override;
  void OnPrePaint(UICanvas& canvas) override;
  void OnPostPaint(UICanvas& canvas) override;

  UIRefPtr<UITopTab> m_tabBar;
  UIRefPtr<UIBottomPanel> m_bottomPanel;
  UIRefPtr<UIFlatButton> m_settingsButton;
  UIRefPtr<UIButton3> m_minimizeButton;
  UIRefPtr<UIButton3> m_closeButton;
  UIRefPtr<CChargeView> m_chargePage;
  UIRefPtr<CallAdminView> m_callPage;
  UIRefPtr<BroadCastView> m_castPage;
  std::vector<tagNaviTopClass> m_naviClasses;
  bool m_voiceLinkUp = false;  // as the frame last learnt it
  // The settings dialog while it runs.
  UIRefPtr<SystemSetDlg> m_settingsDialog;

 private:
  void OnSettingsReply(package& reader);
  // False for a reply that still shows the options from before the last save.
  bool TakesSettingsReply(const MonitorOptions& served);
  void OnTextVoicesReply(const std::vector<std::shared_ptr<tagTextVoiceCmd>>& records);
  bool Throttled();
  void CloseSettingsDialog();
  void FlushCallCount();
  void DrainInboxLater(ULONGLONG milliseconds);

  ConsoleContext& m_context;
  HWND m_window;
  ReplyInbox m_inbox;
  std::optional<ULONGLONG> m_lastDrainMs;  // the tick count of the last slice
  bool m_drainTimerSet = false;
  bool m_callCountStale = false;  // a call, a reply or a gone seat since the badge was set
  // Options saved that no settings reply has shown back yet, and until when (tick count) a reply
  // that differs is taken for the answer to a query sent before the save and left unapplied.
  struct PendingSave {
    std::string json;
    ULONGLONG until = 0;
  };
  std::optional<PendingSave> m_pendingSave;
};
