// This seat's calls and chat messages, in the order written, shared by the UI thread (calls,
// messages, the chat window's list), the packet worker (front-desk messages) and the heartbeat
// (pruning). Every operation holds the store's lock for its own span only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <net/lock.h>
#include <merix/thread_annotations.h>

struct ChatRecord {
  std::wstring host;  // computer name of the writer
  std::wstring text;
  int time = 0;  // seconds since 1970
  bool self = false;
  bool from_bar = false;
  bool read = false;
  bool sent = true;  // false for an own record that never left the seat
  uint64_t id = 0;   // given by the store: later records have higher ones
};

// The chat window's greeting; a front-desk record with this text never counts as unread.
extern const wchar_t kWelcomeText[];
constexpr size_t kChatStoreKeep = 100;
// The most records kept: past it the oldest go, whatever their time, so a flood of messages
// costs the seat a bounded history.
constexpr size_t kChatStoreCap = 200;
// A front-desk text and its writer's name are kept cut to these many characters.
constexpr size_t kFrontDeskTextChars = 400, kFrontDeskHostChars = 64;

// What changed since a window last looked: the records it saw that are still kept, by id, and
// the records added after them, oldest first.
struct ChatChanges {
  std::vector<uint64_t> kept;
  std::vector<ChatRecord> added;
};

class ChatStore {
 public:
  // Gives the record its id; beyond the cap the oldest record goes.
  void AddRecord(const ChatRecord& record) EXCLUDES(m_lock);
  // The newest record is a front-desk message not yet read.
  bool HasUnread() EXCLUDES(m_lock);
  int CountUnread() EXCLUDES(m_lock);
  void MarkAllRead() EXCLUDES(m_lock);
  // Above 100 records: drops the oldest records written before now until 100 remain.
  void PruneRecords(int now) EXCLUDES(m_lock);
  std::vector<ChatRecord> Records() EXCLUDES(m_lock);
  ChatChanges ChangesSince(uint64_t lastSeenId) EXCLUDES(m_lock);

 private:
  CriticalSectionEx m_lock;
  std::vector<ChatRecord> m_records GUARDED_BY(m_lock);
  uint64_t m_lastId GUARDED_BY(m_lock) = 0;
};
