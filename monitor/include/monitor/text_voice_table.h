// The recently spoken texts offered again by the text-play panel: at most ten, by id.
#pragma once

#include <net/lock.h>
#include <win/types.h>

#include <map>
#include <memory>

struct tagTextVoiceCmd {
  DWORD id = 0;
  wchar_t text[1025] = {};
  wchar_t voiceFile[256] = {};
  DWORD type = 0;  // 0: typed at this console; otherwise as received
};

class TextVoiceTable {
 public:
  static constexpr int kMaxEntries = 10;

  // Id of the first entry (by id) whose text equals text ignoring case; -1 when none.
  int FindId(const wchar_t* text);
  // That id, else the smallest free id of 1..10, else the smallest id held.
  int FindOrAllocId(const wchar_t* text);
  // Replaces or adds; a new id on a full table takes the place (and id) of the smallest.
  int Put(const std::shared_ptr<tagTextVoiceCmd>& record);
  int Remove(int id);
  void Clear();
  std::map<DWORD, std::shared_ptr<tagTextVoiceCmd>> Copy();

 private:
  int FindIdLocked(const wchar_t* text) const REQUIRES(m_lock);

  CriticalSectionEx m_lock;
  std::map<DWORD, std::shared_ptr<tagTextVoiceCmd>> m_entries GUARDED_BY(m_lock);
};
