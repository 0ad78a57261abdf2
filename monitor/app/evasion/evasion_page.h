// The fee-evasion page "逃费监控": the seats used without being billed now ("正在逃费") and the
// stored evasions ("历史逃费") in one list, the white list, the clearing of the history, restart
// and shut-down of seats, the billing agent's state and the evasion alert. Every request goes
// through the workers' queue; the page itself runs on the user-interface thread only and learns
// the workers' results from WM_EVASION_UPDATE.
#pragma once

#include "evasion/evasion_requests.h"
#include "evasion/host_list.h"
#include "evasion/white_list_dlg.h"

#include <ui/flat_button.h>
#include <ui/label.h>
#include <ui/view.h>

#include <memory>
#include <string>

class SharedMonitorOptions;
struct ConsoleStateDump;

class CChargeView : public UIView {
 public:
  static constexpr int OP_ADD_SELECTED_WHITE_USERS = UIListEx::kAddSelectedToWhiteList;

  // notifyWindow: the window that gets WM_EVASION_UPDATE and hands it to OnEvasionUpdate.
  CChargeView(const UIRefPtr<UIView>& parent, int id, EvasionEndpoints endpoints, HWND notifyWindow,
              SharedMonitorOptions& options);

  void OnEvasionUpdate(EvasionUpdate update);
  void FillList(bool history);
  void SetupTrayAlert(HWND owner, HBITMAP skin, HICON icon);
  void UpdateTrayAlert(int count);
  void SetChargeAgentState(bool connected);

  void OnShowCurrent();
  void OnShowHistory();
  void OnRefresh();
  void OnClearHistoryButton();
  int OnClearHistory();
  void OnWhiteList();
  void OnRestartAll();
  void OnShutdownAll();
  void OnRowButton(int op, std::wstring name, std::wstring address);
  void OnOwnerCmd(int op, std::wstring text);
  void OnHeaderClick(int column);
  void SortHistory(int column);

  // What the page shows, for the test view of the running program.
  void AddToStateDump(ConsoleStateDump& state) const;

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  EvasionRequests& Requests() { return *m_requests; }
  bool CurrentTab() const { return m_requests->CurrentTabSelected(); }
  bool AgentConnected() const { return m_agentConnected; }
  AddWhiteUserDlg* WhiteListDialog() const { return m_whiteDlg.get(); }

  UIRefPtr<UILableEx> m_caption;
  UIRefPtr<UILableEx> m_currentTab;
  UIRefPtr<UILableEx> m_historyTab;
  UIRefPtr<UIFlatButtonForCharge> m_whiteButton;
  UIRefPtr<UIFlatButtonForCharge> m_refreshButton;
  UIRefPtr<UIFlatButtonForCharge> m_clearButton;
  UIRefPtr<UIFlatButtonForCharge> m_restartAllButton;
  UIRefPtr<UIFlatButtonForCharge> m_shutdownAllButton;
  UIRefPtr<UIListEx> m_list;

 private:
  void SelectTab(bool current);
  void UpdateTabs();
  void QueueForEveryRow(int op);

  std::unique_ptr<EvasionRequests> m_requests;
  SharedMonitorOptions& m_options;
  HWND m_owner = nullptr;  // the main frame, for the alert
  UIRefPtr<AddWhiteUserDlg> m_whiteDlg;
  Gdiplus::Image* m_connectedImage = nullptr;
  Gdiplus::Image* m_disconnectedImage = nullptr;
  bool m_agentConnected = false;
  bool m_clearBoxOpen = false;
  bool m_sortDescending = false;
  unsigned long long m_rowTag = 0;
};
