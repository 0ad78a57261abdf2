// The seat-call page "呼叫网管": every seat that called or chatted since the start, one row each,
// the unanswered count for the tab's badge and the alert, the chat windows, and "再次呼叫".
// User-interface thread only: the main view hands it packages that workers received.
#pragma once

#include "calls/call_admin_list.h"
#include "cast/cast_bottom_panel.h"

#include <monitor/call_records.h>
#include <monitor/seat_push.h>
#include <net/package.h>
#include <ui/delegate.h>
#include <ui/view.h>

#include <string>

class HostInfoTable;
class SharedMonitorOptions;
class TextVoiceTable;

class CallAdminView : public UIView {
 public:
  using Request = UIDelegate<int, std::wstring, std::wstring, std::wstring>;

  CallAdminView(const UIRefPtr<UIView>& parent, int id, SharedMonitorOptions& options, TextVoiceTable& textVoices,
                HostInfoTable& idleSeats);

  // 0xA00D, 0xA012 or 0xA021 with the reader behind the header. The rows follow at the next
  // RebuildIfChanged, so that a burst of pushes changes each seat's row once.
  void OnNetMsg(package& reader, DWORD command);
  // The same, read on the link's worker: a seat's calls and chat messages, the seats whose link is gone.
  void OnSeatMessages(const SeatMessages& pushes);
  void OnSeatsGone(const std::vector<DWORD>& addresses);
  void UpdateChangedRows();
  int CountUnreplied() { return m_records.CountUnreplied(); }
  void UpdateTrayAlert(int count, HWND mainWindow);
  void SetupTrayAlert(HWND mainWindow, HBITMAP skin, HICON icon);
  void PruneRecords(LONGLONG now) { m_records.Prune(now); }
  std::shared_ptr<tagCallAdminCmd> FindSeat(DWORD ipv4) { return m_records.FindSeat(ipv4); }

  // From the bottom panel and the chat windows. A chat message (1230) names its seat by the
  // address in text 1; one to a seat whose record is gone, or to no address, goes no further.
  void OnPanelRequest(int id, std::wstring text1, std::wstring text2, std::wstring text3);
  // The row's double-click and "再次呼叫", with the row's seat address.
  void NotifyChatWnd(int id, DWORD ipv4);
  void OnCallAgain(int id, DWORD ipv4, std::wstring text);

  void Destroy() override;
  void OnPaint(UICanvas& canvas) override;

  Request m_notify;  // to the main view
  UIRefPtr<UIListExForCallAdmin> m_list;
  UIRefPtr<CastBottomPanel> m_castPanel;
  CallRecords m_records;

 private:
  // The rows of the seats that changed, each moved to its place by name and address.
  void ApplyRowChanges(std::vector<CallRowChange> changes);
  void OnHeaderClick(int column);

  SharedMonitorOptions& m_options;
  bool m_closing = false;
  // Each list row's host name and address, in the list's order.
  std::vector<std::pair<std::wstring, DWORD>> m_rowKeys;
};
