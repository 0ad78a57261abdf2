// This seat's calls and chat messages, in the order written, shared by the UI thread (calls,
// messages, the chat window's list), the packet worker (front-desk messages) and the heartbeat
// (pruning). Every operation holds the store's lock for its own span only.
#pragma once

#include <string>
#include <vector>

#include <net/lock.h>
#include <net/thread_annotations.h>

struct ChatRecord {
  std::wstring host;  // computer name of the writer
  std::wstring text;
  int time = 0;  // seconds since 1970
  bool self = false;
  bool from_bar = false;
  bool read = false;
  bool sent = true;  // false for an own record that never left the seat
};

// The chat window's greeting; a front-desk record with this text never counts as unread.
extern const wchar_t kWelcomeText[];
constexpr size_t kChatStoreKeep = 100;

class ChatStore {
 public:
  void AddRecord(const ChatRecord& record) EXCLUDES(m_lock);
  // The newest record is a front-desk message not yet read.
  bool HasUnread() EXCLUDES(m_lock);
  int CountUnread() EXCLUDES(m_lock);
  void MarkAllRead() EXCLUDES(m_lock);
  // Above 100 records: drops the oldest records written before now until 100 remain.
  void PruneRecords(int now) EXCLUDES(m_lock);
  std::vector<ChatRecord> Records() EXCLUDES(m_lock);

 private:
  CriticalSectionEx m_lock;
  std::vector<ChatRecord> m_records GUARDED_BY(m_lock);
};
