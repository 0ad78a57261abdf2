#pragma once
#include <map>
#include <memory>

#include <net/lock.h>
#include <merix/thread_annotations.h>
#include <server/cloud/cloud_client_info.h>

namespace merix {

// The café's seats by IPv4, ordered by the 32-bit address value. Every reader and writer holds
// the lock for the span of one operation (the seats the map points to included); history
// writes may be made while it is held.
class SeatTable {
 public:
  using Seats = std::map<DWORD, std::shared_ptr<tagCloudClientInfo>>;

  CriticalSectionEx& Lock() RETURN_CAPABILITY(m_lock) { return m_lock; }
  Seats& Map() REQUIRES(m_lock) { return m_seats; }

 private:
  CriticalSectionEx m_lock;
  Seats m_seats GUARDED_BY(m_lock);
};

}  // namespace merix
