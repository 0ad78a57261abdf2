// The idle seats reported by the cloud service, by IPv4 value; the first record of an address stays.
#pragma once

#include <net/lock.h>
#include <win/types.h>

#include <map>
#include <memory>
#include <vector>

struct tagHostInfo {
  wchar_t name[40] = {};
  DWORD ipv4 = 0;  // as received on the wire
};

class HostInfoTable {
 public:
  void Clear();
  void Add(const std::shared_ptr<tagHostInfo>& record);
  // The whole list at once, so a reader never sees it half filled.
  void Replace(const std::vector<std::shared_ptr<tagHostInfo>>& records);
  // The idle-seat dialog lists a copy taken under the lock.
  std::map<DWORD, std::shared_ptr<tagHostInfo>> Copy();

 private:
  CriticalSectionEx m_lock;
  std::map<DWORD, std::shared_ptr<tagHostInfo>> m_entries GUARDED_BY(m_lock);
};
