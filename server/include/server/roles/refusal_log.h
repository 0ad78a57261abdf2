// The log of one service's refused commands: a line for the first refusal of each address in a
// minute, and once the minute is over one more line with the number refused after it. A peer that
// sends refused commands without end thus costs two lines a minute, never a line per package; and
// as peers cause them at will, the lines take the log's noise budget, never the room of the lines
// that matter.
#pragma once

#include <server/roles/peer_role.h>

#include <net/lock.h>
#include <merix/thread_annotations.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace merix {

class RefusalLog {
 public:
  // Addresses counted in one minute; the refusals of further ones share one count.
  static constexpr size_t kMostAddresses = 4096;

  // service: the class name the lines begin with.
  explicit RefusalLog(std::wstring service) : m_service(std::move(service)) {}

  // Times are seconds of the system's clock.
  void Refused(DWORD ip, DWORD command, PeerRole role, DWORD now) EXCLUDES(m_lock);
  // Writes the counts of the minutes that are over.
  void Flush(DWORD now) EXCLUDES(m_lock);

 private:
  void TakeFinishedMinutes(DWORD minute, std::vector<std::wstring>& lines) REQUIRES(m_lock);
  void Write(const std::vector<std::wstring>& lines) EXCLUDES(m_lock);

  const std::wstring m_service;
  CriticalSectionEx m_lock;
  DWORD m_minute GUARDED_BY(m_lock) = 0;
  // Per address: the refusals after its first one in the current minute.
  std::unordered_map<DWORD, DWORD> m_more GUARDED_BY(m_lock);
  DWORD m_unlisted GUARDED_BY(m_lock) = 0;
};

}  // namespace merix
