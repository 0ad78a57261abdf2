// Lines about what one address does wrong, at most one of each kind per address and minute:
// many addresses cannot flood the log, nor can one.
#pragma once

#include <chrono>
#include <cstdint>
#include <merix/guarded_mutex.h>
#include <unordered_map>

#include <win/types.h>

namespace merix_internal {

class AddressLogGate {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kInterval = std::chrono::minutes(1);
  // Addresses remembered as logged; more of them within a minute go unlogged.
  static constexpr size_t kMaxRecords = 1024;

  enum class Line {
    AddressFull,
    Gated,
    Evicted,
    BadMagic,
    TooShort,
    TooLong,
    Incomplete,
    NotReading,
    NoRoom,
    GaveWay,
  };

  // From any thread: whether a line of the kind about the address is to be written now.
  bool Admit(Line line, DWORD ipv4, Clock::time_point now = Clock::now());
  void Clear();

 private:
  GuardedMutex m_mutex;
  std::unordered_map<uint64_t, Clock::time_point> m_loggedAt GUARDED_BY(m_mutex);  // by line and address
};

}  // namespace merix_internal
