/*
 * Numbers each record under the lock as it is appended, so ids rise along the vector; ChangesSince
 * relies on this to split what a reader has seen from what is new, and trimming at either limit
 * leaves the order intact.
 */
#include "chat_store.h"

const wchar_t kWelcomeText[] = L"欢迎光临，请直接发送你的问题或需要的服务";

void ChatStore::AddRecord(const ChatRecord& record) {
  AutoLock lock(m_lock);
  m_records.push_back(record);
  m_records.back().id = ++m_lastId;
  if (m_records.size() > kChatStoreCap) m_records.erase(m_records.begin());
}

bool ChatStore::HasUnread() {
  AutoLock lock(m_lock);
  return !m_records.empty() && m_records.back().from_bar && !m_records.back().read;
}

int ChatStore::CountUnread() {
  AutoLock lock(m_lock);
  int count = 0;
  for (const ChatRecord& r : m_records)
    if (r.from_bar && !r.read && r.text != kWelcomeText) ++count;
  return count;
}

void ChatStore::MarkAllRead() {
  AutoLock lock(m_lock);
  for (ChatRecord& r : m_records) r.read = true;
}

void ChatStore::PruneRecords(int now) {
  AutoLock lock(m_lock);
  if (m_records.size() <= kChatStoreKeep) return;
  // A record stamped now or later is stepped over, so more than 100 can stay: of 103 records with
  // two older than now, 101 remain.
  for (auto it = m_records.begin(); it != m_records.end() && m_records.size() > kChatStoreKeep;)
    it = it->time < now ? m_records.erase(it) : it + 1;
}

std::vector<ChatRecord> ChatStore::Records() {
  AutoLock lock(m_lock);
  return m_records;
}

ChatChanges ChatStore::ChangesSince(uint64_t lastSeenId) {
  AutoLock lock(m_lock);
  ChatChanges changes;
  for (const ChatRecord& r : m_records)
    if (r.id <= lastSeenId)
      changes.kept.push_back(r.id);
    else
      changes.added.push_back(r);
  return changes;
}
