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
  for (const auto& [id, record] : entries_)
    if (EqualsIgnoringCase(record->text, text)) return static_cast<int>(id);
  return -1;
}

int TextVoiceTable::FindId(const wchar_t* text) {
  AutoLock lock(lock_);
  return FindIdLocked(text);
}

int TextVoiceTable::FindOrAllocId(const wchar_t* text) {
  AutoLock lock(lock_);
  if (int id = FindIdLocked(text); id >= 0) return id;
  for (DWORD id = 1; id <= kMaxEntries; ++id)
    if (!entries_.count(id)) return static_cast<int>(id);
  return static_cast<int>(entries_.begin()->first);
}

int TextVoiceTable::Put(const std::shared_ptr<tagTextVoiceCmd>& record) {
  AutoLock lock(lock_);
  if (!entries_.count(record->id) && entries_.size() >= kMaxEntries) {
    auto smallest = entries_.begin();
    record->id = smallest->first;
    entries_.erase(smallest);
  }
  entries_[record->id] = record;
  return static_cast<int>(entries_.size());
}

int TextVoiceTable::Remove(int id) {
  AutoLock lock(lock_);
  if (id >= 0) entries_.erase(static_cast<DWORD>(id));
  return static_cast<int>(entries_.size());
}

void TextVoiceTable::Clear() {
  AutoLock lock(lock_);
  entries_.clear();
}

std::map<DWORD, std::shared_ptr<tagTextVoiceCmd>> TextVoiceTable::Copy() {
  AutoLock lock(lock_);
  return entries_;
}
