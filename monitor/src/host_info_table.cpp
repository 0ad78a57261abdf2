/*
 * Holds a host list shared between threads, keyed by IPv4 address; for a repeated address the
 * first record stays.
 */
#include <monitor/host_info_table.h>

void HostInfoTable::Clear() {
  AutoLock lock(m_lock);
  m_entries.clear();
}

void HostInfoTable::Add(const std::shared_ptr<tagHostInfo>& record) {
  AutoLock lock(m_lock);
  m_entries.emplace(record->ipv4, record);
}

void HostInfoTable::Replace(const std::vector<std::shared_ptr<tagHostInfo>>& records) {
  std::map<DWORD, std::shared_ptr<tagHostInfo>> fresh;
  for (const auto& record : records) fresh.emplace(record->ipv4, record);
  AutoLock lock(m_lock);
  // The new map is built before locking and the old one is freed after unlocking, so the lock
  // covers just the swap.
  m_entries.swap(fresh);
}

std::map<DWORD, std::shared_ptr<tagHostInfo>> HostInfoTable::Copy() {
  AutoLock lock(m_lock);
  // The map is copied, but its records are still shared with the table.
  return m_entries;
}
