#pragma once
#include <map>
#include <memory>

#include <net/lock.h>
#include <server/cloud/cloud_client_info.h>

namespace merix {

// The café's seats by IPv4, ordered by the 32-bit address value. Every reader and writer holds
// the lock for the span of one operation; history writes may be made while it is held.
struct SeatTable {
  CriticalSectionEx lock;
  std::map<DWORD, std::shared_ptr<tagCloudClientInfo>> seats;
};

}  // namespace merix
