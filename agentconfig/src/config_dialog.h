// The configuration dialog: shows and edits how the billing agent reaches its database, has the
// agent test and apply those settings, and connects the agent to a discovered server. Requests to
// the agent go one at a time through the dialog's worker thread, which hands every outcome back to
// the window's thread; the window's thread never waits on the network.
#pragma once

#include "agent_channel.h"
#include "config_settings.h"
#include "discovery_listener.h"

#include <mfc/afxwin.h>
#include <merix/guarded_mutex.h>
#include <merix/thread_annotations.h>
#include <net/thread_ex.h>
#include <win/stop_signals.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace agentconfig {

class CtolvaneconfigDlg : public CDialog, public merix::ThreadEx {
 public:
  explicit CtolvaneconfigDlg(CWnd* parent = nullptr);
  ~CtolvaneconfigDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The program's watch of stop signals: they reach the dialog once its window is there.
  void TakeStopSignalsFrom(win::StopSignalWatch* watch) { m_stopSignals = watch; }

  // Messages from the worker and the discovery listener to the window's thread.
  static constexpr UINT WM_AGENT_OUTCOME = WM_APP + 1;
  static constexpr UINT WM_SERVER_DISCOVERED = WM_APP + 2;
  static constexpr UINT WM_AGENT_WAITING = WM_APP + 3;  // wParam: the command now in flight

 protected:
  DWORD OnRunThread() override;

  // The list of discovered servers the listener starts with (tests shorten its times).
  DiscoveredServers m_discoveredServers;
  // This PC's IPv4 addresses, among which the agent's is chosen (tests give their own).
  virtual std::vector<DWORD> HostAddresses();

  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnClose();
  afx_msg void OnSelChangeProduct();
  afx_msg void OnSelChangeDbType();
  afx_msg void OnSelChangeAuthMode();
  afx_msg void OnApply();
  afx_msg void OnTest();
  afx_msg void OnConnect();
  afx_msg LRESULT OnAgentOutcome(WPARAM, LPARAM);
  afx_msg LRESULT OnServerDiscovered(WPARAM, LPARAM);
  afx_msg LRESULT OnAgentWaiting(WPARAM, LPARAM);
  afx_msg void OnTimer(UINT_PTR id);
  using merix::ThreadEx::OnTimer;  // the worker's hook: its loop is OnRunThread, which calls none
  DECLARE_MESSAGE_MAP()

 private:
  struct Outcome {
    DWORD command = 0;
    ExchangeResult exchange;
  };

  // Form access.
  std::wstring ItemText(int id);
  void SetItemText(int id, const std::wstring& text);
  void EnableItem(int id, bool enable);
  void ShowItem(int id, bool show);
  LRESULT SendItem(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  RECT ItemRect(int id);  // in the dialog's client coordinates
  // A message box with the dialog's caption (written to the log as well).
  void Tell(const std::wstring& text, UINT icon);
  void Warn(const std::wstring& text);

  // Start and end.
  void FillResourceLists();
  void InitSurface();
  void Teardown();

  // Field rules.
  void FillDbTypes(int type, int product);
  void SelectDbType(const std::wstring& name);
  void SelectProduct(int product);
  void FillAuthModes(int type);
  void ApplyAuthMode(int mode, int type);
  void ShowFieldsForType(bool fromSettings, int type);
  void ApplyProductDefaults(int product);
  void ApplyLockedAddressRule(int product, int type);

  // Actions.
  bool CheckMixedFields(const std::wstring& address, const std::wstring& user, const std::wstring& password,
                        const std::wstring& dbName);
  void PickAccessFile();
  void UpdateAddressBalloon(CPoint point);
  void UpdateAccessBalloon(CPoint point);

  // Display of the agent's state.
  void ShowDbState();
  void ShowServerState();
  void AddServerAddress(const std::wstring& address);
  void ForgetServerAddress(const std::wstring& address);

  // Requests and outcomes.
  void PushRequest(std::unique_ptr<AgentRequest> request);
  std::unique_ptr<AgentRequest> PopRequest();
  void ProcessRequest();
  void HandleOutcome(const Outcome& outcome);
  void HandleStateReply(DWORD command, const AgentReply& reply);
  void HandleQueuedReply(DWORD command, const AgentReply& reply);

  // The status line: what the dialog waits for while an exchange is in flight, else the rest
  // status (the database state, or why it is unknown).
  void SetRestStatus(const std::wstring& text);
  std::wstring WaitText(DWORD command);
  void ShowWait();
  void EndWait();

  ConfigSettings m_settings;
  std::unique_ptr<AgentChannel> m_channel;
  DWORD m_localAddress = 0;
  bool m_dbConnected = false;
  bool m_serverConnected = false;
  std::wstring m_serverAddress;
  std::wstring m_accessPath;
  std::wstring m_testLabel;
  std::wstring m_applyLabel;
  std::wstring m_restStatus;
  DWORD m_waitCommand = 0;  // 0: no exchange in flight
  std::wstring m_waitText;
  bool m_waitCounts = false;  // the wait text is followed by the seconds waited
  std::chrono::steady_clock::time_point m_waitStart;
  bool m_addressBalloonShown = false;
  bool m_accessBalloonShown = false;
  bool m_tornDown = false;
  win::StopSignalWatch* m_stopSignals = nullptr;
  HCURSOR m_arrowCursor = nullptr;
  HCURSOR m_handCursor = nullptr;

  HANDLE m_workEvent = nullptr;
  std::atomic<bool> m_quit{false};
  GuardedMutex m_queueLock;
  std::deque<std::unique_ptr<AgentRequest>> m_requests GUARDED_BY(m_queueLock);
  GuardedMutex m_outcomeLock;
  std::deque<Outcome> m_outcomes GUARDED_BY(m_outcomeLock);
  GuardedMutex m_discoveredLock;
  struct Discovered {
    std::wstring address;
    bool listed = false;
  };
  std::deque<Discovered> m_discovered GUARDED_BY(m_discoveredLock);
  DiscoveryListener m_discovery;
  DWORD m_oldFilesCounter = 0;  // worker thread only
};

}  // namespace agentconfig
