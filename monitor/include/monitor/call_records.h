// The seats that called the front desk or chatted with it since the console started: one record
// per host name with its messages, for the seat-call list, its badge and the chat windows.
// Every read and change of the records happens under the table's lock; callers get copies.
#pragma once

#include <net/lock.h>
#include <net/thread_annotations.h>
#include <win/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

struct tagCallMsg {
  std::wstring text;
  LONGLONG time = 0;      // seconds since 1970
  bool latest = false;    // shown in the call list's row
  bool fromSeat = false;  // false: the front desk's reply
};

struct tagCallAdminCmd {
  std::wstring hostName;
  DWORD ipv4 = 0;  // as the first push of this name carried it
  std::vector<tagCallMsg> messages;
  int count = 0;
  bool replied = false;
  HWND chatWnd = nullptr;
};

// The four cells of one call-list row.
struct CallRow {
  std::wstring name;    // host name + "号机"
  std::wstring count;   // "%d"
  std::wstring time;    // time of the latest message
  std::wstring status;  // "[text]" while unanswered, else "【已回复】"
};

class CallRecords {
 public:
  static constexpr size_t kKeptMessages = 100;

  // A call or chat message from a seat. Returns the chat window of the first record with the
  // address (to be told to reload), or null.
  HWND AddMessage(const std::wstring& host, DWORD ipv4, const std::wstring& text, LONGLONG time);
  // The front desk answered the seat: marks it replied and records the message. false, with
  // nothing changed, when the seat's record is gone.
  bool RecordReply(const std::wstring& host, const std::wstring& text, LONGLONG now, DWORD& ipv4);
  // Removes the first record with the address; returns its chat window, or null.
  HWND RemoveHostByIp(DWORD ipv4, bool& removed);
  int CountUnreplied();
  std::vector<CallRow> FormatRows();
  // Keeps at most 100 messages per seat, dropping the oldest that are earlier than now.
  void Prune(LONGLONG now);
  bool Empty();

  // A copy of the seat's record; empty when no record has the name.
  std::shared_ptr<tagCallAdminCmd> FindHost(const std::wstring& host);
  HWND GetChatWnd(const std::wstring& host);
  void SetChatWnd(const std::wstring& host, HWND window);
  void ClearChatWnd(const std::wstring& host);
  // Every chat window still open, for closing them with the page.
  std::vector<HWND> ChatWindows();

 private:
  tagCallAdminCmd* FirstByIp(DWORD ipv4) REQUIRES(m_lock);

  CriticalSectionEx m_lock;
  std::map<std::wstring, std::shared_ptr<tagCallAdminCmd>> m_records GUARDED_BY(m_lock);
};

// "name号机" rows carry the host before the first "号机"; empty when there is none before it.
std::wstring HostFromRowName(const std::wstring& cell);
