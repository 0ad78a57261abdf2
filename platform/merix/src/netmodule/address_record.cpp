/*
 * Keeps refused and storming addresses in a list, latest first, with a map from each address to
 * its list node. Refused and Stormed go through Front, which moves or makes the entry; Look later
 * lifts gates, resets counts and forgets quiet addresses. List and map must change together, and
 * m_gated must match the number of entries flagged gated.
 */
#include "address_record.h"

#include <algorithm>

namespace merix_internal {

AddressRecord::Entry& AddressRecord::Front(DWORD ipv4, Clock::time_point now, Changed& changed) {
  // Splicing moves the node itself, so the iterator kept in the map stays valid.
  if (const auto known = m_byAddress.find(ipv4); known != m_byAddress.end()) {
    // The order only tells which addresses a full program leaves out: no renewal for it alone.
    m_entries.splice(m_entries.begin(), m_entries, known->second);
  } else {
    if (m_entries.size() >= kMostAddresses) {
      const Entry& oldest = m_entries.back();
      // Pushing out a gated address shortens the gated list too, so both the flag and the count
      // follow.
      changed.gated = oldest.gated;
      m_gated -= oldest.gated ? 1 : 0;
      m_byAddress.erase(oldest.ipv4);
      m_entries.pop_back();
    }
    m_entries.push_front(Entry{ipv4, now});
    m_byAddress.emplace(ipv4, m_entries.begin());
    changed.crowd = true;
  }
  Entry& entry = m_entries.front();
  entry.lastSeen = now;
  return entry;
}

AddressRecord::Changed AddressRecord::Stormed(DWORD ipv4, Clock::time_point now) {
  Changed changed;
  Front(ipv4, now, changed);
  return changed;
}

// The eighth refusal gates the address. Once gated, the count is no longer raised, so its uint8_t
// cannot wrap.
AddressRecord::Changed AddressRecord::Refused(DWORD ipv4, Clock::time_point now) {
  Changed changed;
  Entry& entry = Front(ipv4, now, changed);
  // Counted to the mark and no further.
  if (!entry.gated && ++entry.refusals >= kRefusalsBeforeGated) {
    entry.gated = true;
    entry.gatedSince = now;
    ++m_gated;
    changed.gated = true;
  }
  return changed;
}

AddressRecord::Changed AddressRecord::Look(const HoldingAll& holdingAll, Clock::time_point now) {
  // An address known from storms alone has no refusals: it is not asked about, and in Look only
  // its age removes it.
  const auto counts = [](const Entry& entry) { return entry.gated || entry.refusals > 0; };
  std::vector<DWORD> counted;
  for (const Entry& entry : m_entries)
    if (counts(entry)) counted.push_back(entry.ipv4);
  std::vector<DWORD> full = counted.empty() ? std::vector<DWORD>{} : holdingAll(counted);
  // The answer comes in any order, and the binary search below needs it sorted.
  std::sort(full.begin(), full.end());
  Changed changed;
  for (auto entry = m_entries.begin(); entry != m_entries.end();) {
    const bool holdsFewer = counts(*entry) && !std::binary_search(full.begin(), full.end(), entry->ipv4);
    // The gate is lifted before the reset below so that one pass does both: with refusals left at
    // 8, the next refusal would gate the address again at once.
    if (entry->gated && holdsFewer && now - entry->gatedSince >= kGatedAtLeast) {
      entry->gated = false;
      --m_gated;
      changed.gated = true;
    }
    if (!entry->gated && holdsFewer) entry->refusals = 0;
    if (!entry->gated && now - entry->lastSeen >= kRemembered) {
      // The map entry goes first, since its key is read from the node that the next line frees.
      m_byAddress.erase(entry->ipv4);
      entry = m_entries.erase(entry);
      changed.crowd = true;
    } else {
      ++entry;
    }
  }
  return changed;
}

std::vector<DWORD> AddressRecord::Crowd() const {
  std::vector<DWORD> crowd;
  crowd.reserve(m_entries.size());
  for (const Entry& entry : m_entries) crowd.push_back(entry.ipv4);
  return crowd;
}

std::vector<DWORD> AddressRecord::Gated() const {
  std::vector<DWORD> gated;
  gated.reserve(m_gated);
  for (const Entry& entry : m_entries)
    if (entry.gated) gated.push_back(entry.ipv4);
  return gated;
}

}  // namespace merix_internal
