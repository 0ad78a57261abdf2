#pragma once
#include <win/types.h>

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>

namespace merix {

// Records kept per peer address, never more than a bound of them, so that a peer with many
// addresses cannot make the service hold more. The records that may be forgotten stand in one
// order, oldest first; a new address takes the place of the oldest of them, and finds no room
// while every record is held. The order is threaded through the map's nodes and a forgotten
// record's node serves the new address: keeping it takes no allocation. Not locked: its owner
// guards it.
template <class Record>
class AddressTable {
 public:
  class Entry {
   public:
    Record record{};
    DWORD ip() const { return m_ip; }

   private:
    friend class AddressTable;
    DWORD m_ip = 0;
    Entry* m_older = nullptr;
    Entry* m_newer = nullptr;
    bool m_forgettable = false;
  };

  // At least one record.
  explicit AddressTable(size_t bound) : m_bound(std::max<size_t>(bound, 1)) { m_entries.reserve(m_bound); }
  AddressTable(const AddressTable&) = delete;
  AddressTable& operator=(const AddressTable&) = delete;

  size_t Size() const { return m_entries.size(); }

  Entry* Find(DWORD ip) {
    const auto it = m_entries.find(ip);
    return it == m_entries.end() ? nullptr : &it->second;
  }

  // The address's entry; when it has none, a new one with a fresh record, forgettable as the
  // newest, and `added` set. Null when the table is full and every record is held.
  Entry* FindOrAdd(DWORD ip, bool& added) {
    added = false;
    if (Entry* entry = Find(ip)) return entry;
    Entry* entry = nullptr;
    if (m_entries.size() < m_bound) {
      entry = &m_entries.try_emplace(ip).first->second;
    } else if (m_oldest) {
      Entry* oldest = m_oldest;
      Unlink(*oldest);
      auto node = m_entries.extract(oldest->m_ip);
      node.key() = ip;
      node.mapped() = Entry{};
      entry = &m_entries.insert(std::move(node)).position->second;
    } else {
      return nullptr;
    }
    entry->m_ip = ip;
    Append(*entry);
    added = true;
    return entry;
  }

  // Forgettable again, as the newest.
  void MarkNewest(Entry& entry) {
    if (entry.m_forgettable) Unlink(entry);
    Append(entry);
  }
  // Kept until it is marked again.
  void Hold(Entry& entry) {
    if (entry.m_forgettable) Unlink(entry);
  }

  // Every entry, in no order.
  class Iterator {
   public:
    explicit Iterator(typename std::unordered_map<DWORD, Entry>::iterator at) : m_at(at) {}
    Entry& operator*() const { return m_at->second; }
    Iterator& operator++() {
      ++m_at;
      return *this;
    }
    bool operator==(const Iterator&) const = default;

   private:
    typename std::unordered_map<DWORD, Entry>::iterator m_at;
  };
  Iterator begin() { return Iterator(m_entries.begin()); }
  Iterator end() { return Iterator(m_entries.end()); }

  void Clear() {
    m_entries.clear();
    m_oldest = m_newest = nullptr;
  }

 private:
  void Append(Entry& entry) {
    entry.m_older = m_newest;
    entry.m_newer = nullptr;
    (m_newest ? m_newest->m_newer : m_oldest) = &entry;
    m_newest = &entry;
    entry.m_forgettable = true;
  }
  void Unlink(Entry& entry) {
    (entry.m_older ? entry.m_older->m_newer : m_oldest) = entry.m_newer;
    (entry.m_newer ? entry.m_newer->m_older : m_newest) = entry.m_older;
    entry.m_older = entry.m_newer = nullptr;
    entry.m_forgettable = false;
  }

  const size_t m_bound;
  // Nodes keep their place in memory whatever the map does, so the order's links stay valid.
  std::unordered_map<DWORD, Entry> m_entries;
  Entry* m_oldest = nullptr;
  Entry* m_newest = nullptr;
};

}  // namespace merix
