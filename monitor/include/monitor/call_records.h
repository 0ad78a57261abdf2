// The seats that called the front desk or chatted with it since the console started: one record
// per seat address with its messages, for the seat-call list, its badge and the chat windows.
// The address is the one the voice service saw the seat's connection come from; the host name is
// only what the seat calls itself, so it is shown and never used to find a seat.
// Every read and change of the records happens under the table's lock; callers get copies.
//
// Anyone who forges the server's address can push calls from made-up seats, so the table keeps at
// most a bound of seats (room for the largest café). Past it the seat answered longest ago goes,
// or, while every seat waits for an answer, the one whose last message came longest ago; the
// seat just heard from and a seat whose chat window is open always stay. "Ago" is the order in
// which the console heard them, as the times in the pushes are whatever the sender wrote.
#pragma once

#include <monitor/rows_dropped_log.h>
#include <monitor/seat_push.h>
#include <net/lock.h>
#include <merix/thread_annotations.h>
#include <win/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct tagCallMsg {
  std::wstring text;
  LONGLONG time = 0;      // seconds since 1970
  bool latest = false;    // shown in the call list's row
  bool fromSeat = false;  // false: the front desk's reply
};

struct tagCallAdminCmd {
  std::wstring hostName;  // as the seat's latest push named it
  DWORD ipv4 = 0;         // the seat's address (network byte order): the record's key
  std::vector<tagCallMsg> messages;
  int count = 0;
  bool replied = false;
  HWND chatWnd = nullptr;
  std::uint64_t heard = 0;  // when the console took its last message, in the table's own order
};

// One call-list row: the seat's address and the four cells.
struct CallRow {
  DWORD ipv4 = 0;
  std::wstring name;    // host name + "号机"
  std::wstring count;   // "%d"
  std::wstring time;    // time of the latest message
  std::wstring status;  // "[text]" while unanswered, else "【已回复】"
};

// A seat's row as it changed since the rows were last taken: its host name (rows go by it, then
// by address) and cells, or nothing when the seat's record is gone.
struct CallRowChange {
  DWORD ipv4 = 0;
  std::wstring hostName;
  std::optional<CallRow> row;
};

class CallRecords {
 public:
  static constexpr size_t kKeptMessages = 100;
  // Pruning spares messages stamped from its own time on; however they are stamped, a seat keeps
  // no more than this many, the oldest going first.
  static constexpr size_t kMostMessages = kMostSeatMessages;
  static constexpr size_t kMostSeats = 2048;

  // mostSeats: the bound of seats kept, at least 1.
  explicit CallRecords(size_t mostSeats = kMostSeats);

  // A call or chat message from the seat at the address; the host name it gave replaces the one
  // shown. Returns the seat's chat window (to be told to reload), or null.
  HWND AddMessage(DWORD ipv4, const std::wstring& host, const std::wstring& text, LONGLONG time);
  // The same for pushes of one seat taken together: the count grows by all of them.
  HWND AddMessages(const SeatMessages& pushes);
  // The front desk answered the seat: marks it replied, records the message and gives the name
  // it goes by. false, with nothing changed, when the seat's record is gone.
  bool RecordReply(DWORD ipv4, const std::wstring& text, LONGLONG now, std::wstring& host);
  // The seat's link is gone: removes its record; returns its chat window, or null.
  HWND RemoveSeat(DWORD ipv4, bool& removed);
  int CountUnreplied();
  // Ordered by host name (code units), seats of one name by address.
  std::vector<CallRow> FormatRows();
  // The seats whose row changed since the last call, each once, in address order.
  std::vector<CallRowChange> TakeChangedRows();
  // Keeps at most 100 messages per seat, dropping the oldest that are earlier than now.
  void Prune(LONGLONG now);
  bool Empty();

  // A copy of the seat's record; empty when the address has none.
  std::shared_ptr<tagCallAdminCmd> FindSeat(DWORD ipv4);
  HWND GetChatWnd(DWORD ipv4);
  void SetChatWnd(DWORD ipv4, HWND window);
  void ClearChatWnd(DWORD ipv4);
  // Every chat window still open, for closing them with the page.
  std::vector<HWND> ChatWindows();
  size_t Size();
  size_t Bound() const { return m_mostSeats; }
  // Seats dropped for the bound since the table was made.
  size_t DroppedCount();
  // Tells the log of the seats dropped since its last line, once that line's minute is over.
  void FlushDropLog();

 private:
  // The record was heard from now, or answered: its place in the order in which seats go.
  void Touch(tagCallAdminCmd& record, bool replied) REQUIRES(m_lock);
  void Forget(std::map<DWORD, std::shared_ptr<tagCallAdminCmd>>::iterator record) REQUIRES(m_lock);
  // Drops seats past the bound, sparing the one just heard from; returns how many went.
  size_t KeepBound(DWORD newest) REQUIRES(m_lock);

  CriticalSectionEx m_lock;
  std::map<DWORD, std::shared_ptr<tagCallAdminCmd>> m_records GUARDED_BY(m_lock);
  std::set<DWORD> m_changed GUARDED_BY(m_lock);
  // (heard, address) of the unanswered seats [0] and of the answered ones [1], oldest first.
  std::set<std::pair<std::uint64_t, DWORD>> m_byAge[2] GUARDED_BY(m_lock);
  std::uint64_t m_heard GUARDED_BY(m_lock) = 0;
  size_t m_dropped GUARDED_BY(m_lock) = 0;
  const size_t m_mostSeats;
  RowsDroppedLog m_dropLog{L"seat-call list"};
};

// The bound of seats the console keeps: CallRecords::kMostSeats, or a smaller one named by the
// environment (TOLVANE_CALL_ROWS, for tests that fill the list).
size_t CallRowsBound();
