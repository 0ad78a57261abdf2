// The fee-evasion page's workers: the send thread, which takes the page's operations one per
// turn and exchanges them with the cloud service or a seat's agent, and the listener, which takes
// the evasion lists the server pushes and asks for the current list every 5 s while that tab is
// shown. Neither touches a window: they keep the rows and counts under their locks, queue the
// white-list results, and tell the page through the notify call, which posts to its window.
#pragma once

#include "replies/evasion_rows.h"

#include <monitor/console_socket.h>
#include <net/lock.h>
#include <net/stop_signal.h>
#include <merix/thread_annotations.h>
#include <win/types.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

enum EvasionOpCode : int {
  EVASION_OP_LIST_CURRENT = 1125,
  EVASION_OP_LIST_HISTORY = 1126,
  EVASION_OP_ADD_WHITE = 1127,
  EVASION_OP_DEL_WHITE = 1128,
  EVASION_OP_LIST_WHITE = 1129,
  EVASION_OP_CLEAR_HISTORY = 1130,
  EVASION_OP_RESTART = 1134,
  EVASION_OP_SHUTDOWN = 1135,
};

struct EvasionOp {
  explicit EvasionOp(int code = -1, DWORD seat = 0, std::wstring names = {})
      : op(code), ipv4(seat), text(std::move(names)) {}

  int op;
  DWORD ipv4;                  // the seat of a restart or shut-down
  std::wstring text;           // the names of a white-list change
  bool listShowsRows = false;  // a clear goes out only when the list showed rows at the click
  bool periodic = false;       // the listener's refresh: at most one waits, behind every other
};

// What the workers tell the page; the values travel as the lParam of WM_EVASION_UPDATE.
enum class EvasionUpdate : int { Current = 0, History = 1, WhiteList = 2 };

// The outcome of a white-list exchange, for the dialog.
struct WhiteListResult {
  int code = 0;  // EVASION_OP_ADD_WHITE, _DEL_WHITE or _LIST_WHITE
  bool ok = false;
  std::vector<WhiteUserRecord> records;  // added (names only) or listed
  std::vector<std::wstring> names;       // the names sent
  std::wstring failure;                  // why it failed, for the user
};

struct EvasionEndpoints {
  std::wstring serverIp;  // one address or several joined by "|": the server logged on to
  WORD cloudPort = 6998;
  WORD pushPort = 5598;  // 0 takes a free one
  WORD seatPort = 5767;
  std::shared_ptr<ConsoleSession> session;  // the logon a lost link passes again; none in tests
};

class EvasionRequests {
 public:
  using Notify = std::function<void(EvasionUpdate)>;

  EvasionRequests(EvasionEndpoints endpoints, Notify notify);
  ~EvasionRequests() { Stop(); }
  EvasionRequests(const EvasionRequests&) = delete;
  EvasionRequests& operator=(const EvasionRequests&) = delete;

  // Starts both threads; a push port that cannot be bound is logged and leaves the page without
  // pushes and the periodic refresh.
  void Start();
  // Ends both threads, cutting an exchange with the service short; a seat request under way
  // ends within its 2 s. Operations still queued are dropped.
  void Stop();

  void QueueCmd(EvasionOp op);
  // The refresh of the current list every 5 s: none is added while one waits, so a silent
  // service gathers no backlog of them.
  void QueuePeriodicRefresh();
  // The oldest operation someone asked for, before any periodic refresh.
  std::optional<EvasionOp> PopCmd();
  size_t QueuedCount();
  WORD PushPort() const { return m_boundPushPort; }

  bool CurrentTabSelected() const { return m_currentTab; }
  void SelectCurrentTab(bool current) { m_currentTab = current; }
  DWORD CurrentCount() const { return m_currentCount; }
  DWORD HistoryCount() const { return m_historyCount; }
  std::vector<EvasionRow> CurrentRows();
  std::vector<EvasionRow> HistoryRows();
  void SortHistory(int column, bool descending);
  std::vector<WhiteListResult> TakeWhiteListResults();
  // The page is about to read the list of the update: a list stored from now on is told again.
  // Until then new lists are told no more, so a flood of pushes costs the page one refill at a time.
  void TakingList(EvasionUpdate update);

  // The readers of a current list, from a reply or a push: a reply that cannot be read whole is
  // dropped with a log line and changes nothing. Public for the bench.
  bool StoreCurrentList(package& reader);

 private:
  void RunSender();
  void RunListener();
  void Execute(const EvasionOp& op);
  // Connects when needed and exchanges; the reply of status 0, or nothing (logged as told).
  std::optional<std::vector<BYTE>> Exchange(DWORD command, const std::vector<std::wstring>* names,
                                            const wchar_t* connectFailure);
  bool ListEvasioning();
  bool GetListEvasionHistory();
  bool AddWhiteUser(const std::vector<std::wstring>& entries);
  bool DelWhiteUser(const std::wstring& text);
  bool GetWhiteUserList();
  bool ClearHis(bool listShowsRows);
  void SendSeatPower(DWORD ipv4, bool restart);
  void HandOver(WhiteListResult result);
  void OnPushDatagram(const BYTE* data, DWORD length, DWORD sender);
  // Tells the page of a new current list or history unless it was told and has not read it yet.
  void NotifyList(EvasionUpdate update);

  const EvasionEndpoints m_endpoints;
  const std::vector<DWORD> m_pushSources;
  const Notify m_notify;
  StopSignal m_stopSignal;                    // ends an exchange or a listener's wait at once
  ConsoleSocket m_socket{m_stopSignal.Fd()};  // send thread only

  HANDLE m_stopEvent = nullptr;
  HANDLE m_queuedEvent = nullptr;
  std::atomic<bool> m_quit{false};
  std::atomic<bool> m_currentTab{true};
  std::atomic<DWORD> m_currentCount{0};
  std::atomic<DWORD> m_historyCount{0};
  std::atomic<bool> m_listTold[2] = {false, false};  // Current, History: told and not yet read
  int m_pushSocket = -1;
  WORD m_boundPushPort = 0;
  std::thread m_sender;
  std::thread m_listener;

  CriticalSectionEx m_queueLock;
  std::deque<EvasionOp> m_queue GUARDED_BY(m_queueLock);
  CriticalSectionEx m_currentLock;
  std::vector<EvasionRow> m_current GUARDED_BY(m_currentLock);
  CriticalSectionEx m_historyLock;
  std::vector<EvasionRow> m_history GUARDED_BY(m_historyLock);
  CriticalSectionEx m_resultLock;
  std::vector<WhiteListResult> m_results GUARDED_BY(m_resultLock);
};

// A datagram the listener reads as an evasion list: at least a header, its length field equal to
// the bytes received, the package magic and command 3331.
bool IsEvasionPush(const BYTE* data, DWORD received);
