/*
 * Keeps text-to-voice records by id, up to kMaxEntries, behind one lock. A caller asks for an id
 * by text, sets it in a record and puts that record; at the limit, a new id takes the place of the
 * smallest one.
 */
#include <monitor/text_voice_table.h>

#include <cwctype>

namespace {

bool EqualsIgnoringCase(const wchar_t* a, const wchar_t* b) {
  for (; *a && *b; ++a, ++b)
    if (std::towlower(*a) != std::towlower(*b)) return false;
  return *a == *b;
}

}  // namespace

int TextVoiceTable::FindIdLocked(const wchar_t* text) const {
  for (const auto& [id, record] : m_entries)
    if (EqualsIgnoringCase(record->text, text)) return static_cast<int>(id);
  return -1;
}

int TextVoiceTable::FindId(const wchar_t* text) {
  AutoLock lock(m_lock);
  return FindIdLocked(text);
}

// The id is not reserved: until Put stores a record, another call can return the same one.
int TextVoiceTable::FindOrAllocId(const wchar_t* text) {
  AutoLock lock(m_lock);
  if (int id = FindIdLocked(text); id >= 0) return id;
  for (DWORD id = 1; id <= kMaxEntries; ++id)
    if (!m_entries.count(id)) return static_cast<int>(id);
  return static_cast<int>(m_entries.begin()->first);
}

// May change the caller's record->id when full; replacing an id already present evicts nothing.
int TextVoiceTable::Put(const std::shared_ptr<tagTextVoiceCmd>& record) {
  AutoLock lock(m_lock);
  if (!m_entries.count(record->id) && m_entries.size() >= kMaxEntries) {
    auto smallest = m_entries.begin();
    record->id = smallest->first;
    m_entries.erase(smallest);
  }
  m_entries[record->id] = record;
  return static_cast<int>(m_entries.size());
}

int TextVoiceTable::Remove(int id) {
  AutoLock lock(m_lock);
  if (id >= 0) m_entries.erase(static_cast<DWORD>(id));
  return static_cast<int>(m_entries.size());
}

void TextVoiceTable::Clear() {
  AutoLock lock(m_lock);
  m_entries.clear();
}

// The map is copied, but its records remain shared with the table.
std::map<DWORD, std::shared_ptr<tagTextVoiceCmd>> TextVoiceTable::Copy() {
  AutoLock lock(m_lock);
  return m_entries;
}
