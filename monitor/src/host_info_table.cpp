#include <monitor/host_info_table.h>

void HostInfoTable::Clear() {
  AutoLock lock(lock_);
  entries_.clear();
}

void HostInfoTable::Add(const std::shared_ptr<tagHostInfo>& record) {
  AutoLock lock(lock_);
  entries_.emplace(record->ipv4, record);
}

void HostInfoTable::Replace(const std::vector<std::shared_ptr<tagHostInfo>>& records) {
  std::map<DWORD, std::shared_ptr<tagHostInfo>> fresh;
  for (const auto& record : records) fresh.emplace(record->ipv4, record);
  AutoLock lock(lock_);
  entries_.swap(fresh);
}

std::map<DWORD, std::shared_ptr<tagHostInfo>> HostInfoTable::Copy() {
  AutoLock lock(lock_);
  return entries_;
}
