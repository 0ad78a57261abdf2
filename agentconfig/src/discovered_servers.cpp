/*
 * Decides whether a datagram is a server's own announcement and keeps the time each listed server
 * was last heard. Heard compares the address named in the body with the sender's and then adds or
 * refreshes the entry; Forget removes the stale ones. The class has no lock, so one thread at a
 * time may use it.
 */
#include "discovered_servers.h"

#include <merix/text.h>
#include <win/unicode.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace agentconfig {

std::wstring AnnouncedAddress(const char* body, size_t length) {
  std::string text(body, length);
  if (!text.empty() && text.back() == '\0') text.pop_back();
  if (text.empty() || text.size() > 15) return L"";
  for (char c : text)
    if (c != '.' && (c < '0' || c > '9')) return L"";
  in_addr parsed{};
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return L"";
  char canonical[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &parsed, canonical, sizeof canonical);
  return text == canonical ? Utf8ToWide(text) : L"";
}

std::wstring DottedAddress(DWORD ipv4) {
  wchar_t text[16];
  return AfxIpToText(ipv4, text, 16);
}

DiscoveredServers::Verdict DiscoveredServers::Heard(DWORD sender, const char* body, size_t length,
                                                    DiscoveryClock::time_point now) {
  const std::wstring named = AnnouncedAddress(body, length);
  if (named.empty() || named != DottedAddress(sender)) return Verdict::NotItsOwn;
  auto known = m_lastHeard.find(sender);
  if (known != m_lastHeard.end()) {
    known->second = now;
    return Verdict::Known;
  }
  // Checked after the lookup, so a full list still refreshes the servers it holds.
  if (m_lastHeard.size() >= m_capacity) return Verdict::Full;
  m_lastHeard.emplace(sender, now);
  return Verdict::Listed;
}

std::vector<DWORD> DiscoveredServers::Forget(DiscoveryClock::time_point now) {
  std::vector<DWORD> gone;
  for (auto it = m_lastHeard.begin(); it != m_lastHeard.end();) {
    // A server silent for exactly the limit stays.
    if (now - it->second > m_forgetAfter) {
      gone.push_back(it->first);
      it = m_lastHeard.erase(it);
    } else {
      ++it;
    }
  }
  return gone;
}

}  // namespace agentconfig
