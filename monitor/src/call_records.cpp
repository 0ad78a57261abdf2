/*
 * Keeps one call record per seat, keyed by IPv4 address, and turns records into display rows. A
 * push enters through AddMessages, which updates the record, files it by age and then enforces the
 * seat bound. Three containers have to agree: m_records holds the seats, m_byAge orders them by
 * last activity in two sets (0 unanswered, 1 answered), and m_changed lists addresses whose row
 * needs redrawing. Touch and Forget keep them in step and, like KeepBound, expect the caller to
 * hold m_lock. A display reads everything with FormatRows or just the differences with
 * TakeChangedRows.
 */
#include <monitor/call_records.h>

#include <net/text_conv.h>
#include <monitor/time_texts.h>
#include <win/clock.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

std::wstring TimeText(LONGLONG seconds) {
  std::wstring text;
  AnsiToWide(FormatDateTime(seconds).c_str(), text);
  return text;
}

// Time and status come from the message marked latest, and the last one wins if several are
// marked. With no mark the time stays empty and the status keeps its answered text. An unanswered
// seat whose latest text is "help" shows "[help]".
CallRow FormatRow(const tagCallAdminCmd& record) {
  CallRow row{record.ipv4, record.hostName + L"号机", std::to_wstring(record.count), L"", L"【已回复】"};
  for (const tagCallMsg& message : record.messages) {
    if (!message.latest) continue;
    row.time = TimeText(message.time);
    if (!record.replied) row.status = L"[" + message.text + L"]";
  }
  return row;
}

void KeepMostMessages(std::vector<tagCallMsg>& messages) {
  // The size test has to come first, because end() minus the limit would point before begin() on a
  // shorter list. Messages go from the front: with a limit of 3, a list of 5 loses its first 2.
  if (messages.size() > CallRecords::kMostMessages)
    messages.erase(messages.begin(), messages.end() - CallRecords::kMostMessages);
}

}  // namespace

size_t CallRowsBound() {
  const char* named = std::getenv("TOLVANE_CALL_ROWS");
  // atol gives 0 for text that is no number, so an unset, unreadable, zero or negative value falls
  // back to kMostSeats. The variable can lower the bound but not raise it.
  const long bound = named ? std::atol(named) : 0;
  return bound > 0 && static_cast<size_t>(bound) < CallRecords::kMostSeats ? static_cast<size_t>(bound)
                                                                           : CallRecords::kMostSeats;
}

CallRecords::CallRecords(size_t mostSeats) : m_mostSeats(std::max<size_t>(mostSeats, 1)) {}

HWND CallRecords::AddMessage(DWORD ipv4, const std::wstring& host, const std::wstring& text, LONGLONG time) {
  SeatMessages pushes;
  pushes.Add(SeatMessage{ipv4, host, text, time});
  return AddMessages(pushes);
}

// Returns the seat's chat window, or null when it has none or the batch is empty. The whole batch
// belongs to one seat, so one lookup serves all its messages.
HWND CallRecords::AddMessages(const SeatMessages& pushes) {
  if (pushes.messages.empty()) return nullptr;
  HWND window = nullptr;
  size_t dropped = 0;
  {
    AutoLock lock(m_lock);
    // operator[] inserts a null pointer for a new address, so the record must be created before
    // anything below uses it.
    std::shared_ptr<tagCallAdminCmd>& record = m_records[pushes.ipv4];
    if (!record) {
      record = std::make_shared<tagCallAdminCmd>();
      record->ipv4 = pushes.ipv4;
    }
    record->hostName = pushes.host;
    record->count += pushes.count;
    // Older marks are cleared first, so FormatRow takes its time and text from the last message of
    // this batch.
    for (tagCallMsg& old : record->messages) old.latest = false;
    for (const SeatMessage& message : pushes.messages)
      record->messages.push_back(tagCallMsg{message.text, message.time, false, true});
    record->messages.back().latest = true;
    KeepMostMessages(record->messages);
    // A new call turns an answered seat back into an unanswered one.
    Touch(*record, false);
    m_changed.insert(pushes.ipv4);
    window = record->chatWnd;
    // Runs after Touch has filed the seat, and names it so that the seat just heard is not the one
    // dropped.
    dropped = KeepBound(pushes.ipv4);
  }
  // Reported after m_lock is released, so other threads do not wait on the drop log.
  m_dropLog.Dropped(dropped, m_mostSeats, GetTickCount64());
  return window;
}

// Refiles a seat under a fresh activity number. The old entry must go while replied and heard
// still hold their old values, or a stale key stays in m_byAge and KeepBound later looks up a seat
// that may be gone. Example: an unanswered seat with heard 3 is answered while m_heard is 7, so
// key 3 leaves set 0 and key 8 enters set 1.
void CallRecords::Touch(tagCallAdminCmd& record, bool replied) {
  if (record.heard) m_byAge[record.replied ? 1 : 0].erase({record.heard, record.ipv4});
  record.replied = replied;
  record.heard = ++m_heard;
  m_byAge[replied ? 1 : 0].insert({record.heard, record.ipv4});
}

// The map erase comes last because the lines before it still read through the iterator. Listing
// the address in m_changed is what lets TakeChangedRows report the removal.
void CallRecords::Forget(std::map<DWORD, std::shared_ptr<tagCallAdminCmd>>::iterator record) {
  m_byAge[record->second->replied ? 1 : 0].erase({record->second->heard, record->first});
  m_changed.insert(record->first);
  m_records.erase(record);
}

// Drops the longest-quiet answered seats first, then unanswered ones, passing over the newest seat
// and those with an open chat. Example with a bound of 2: B is unanswered with heard 1, A is
// answered with heard 2, and C arrives with heard 3. A goes, although B is older.
size_t CallRecords::KeepBound(DWORD newest) {
  size_t dropped = 0;
  while (m_records.size() > m_mostSeats) {
    std::optional<DWORD> victim;
    for (const int answered : {1, 0}) {
      for (const auto& [heard, ipv4] : m_byAge[answered])
        if (ipv4 != newest && !m_records.at(ipv4)->chatWnd) {
          victim = ipv4;
          break;
        }
      if (victim) break;
    }
    if (!victim) break;  // only open chats are left: they stay
    Forget(m_records.find(*victim));
    ++dropped;
  }
  m_dropped += dropped;
  return dropped;
}

// Returns false and leaves host untouched for an unknown seat. The reply joins the message list
// but does not raise count, which adds up pushes.
bool CallRecords::RecordReply(DWORD ipv4, const std::wstring& text, LONGLONG now, std::wstring& host) {
  AutoLock lock(m_lock);
  auto found = m_records.find(ipv4);
  if (found == m_records.end()) return false;
  tagCallAdminCmd& record = *found->second;
  Touch(record, true);
  record.messages.push_back(tagCallMsg{text, now, true, false});
  KeepMostMessages(record.messages);
  m_changed.insert(ipv4);
  host = record.hostName;
  return true;
}

// The window is handed back because the record that held it is gone afterwards. removed tells an
// unknown seat from a known one without a window, as both return null.
HWND CallRecords::RemoveSeat(DWORD ipv4, bool& removed) {
  AutoLock lock(m_lock);
  auto found = m_records.find(ipv4);
  removed = found != m_records.end();
  if (!removed) return nullptr;
  HWND window = found->second->chatWnd;
  Forget(found);
  return window;
}

int CallRecords::CountUnreplied() {
  AutoLock lock(m_lock);
  int count = 0;
  for (const auto& [ipv4, record] : m_records)
    if (!record->replied) ++count;
  return count;
}

// Sorts pointers rather than records, which works because m_lock is held until the rows are built.
// m_changed is left alone, so the next TakeChangedRows still reports its entries.
std::vector<CallRow> CallRecords::FormatRows() {
  AutoLock lock(m_lock);
  std::vector<const tagCallAdminCmd*> ordered;
  ordered.reserve(m_records.size());
  for (const auto& entry : m_records) ordered.push_back(entry.second.get());
  // The map is in address order, so seats sharing a name stay in address order.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const tagCallAdminCmd* a, const tagCallAdminCmd* b) { return a->hostName < b->hostName; });
  std::vector<CallRow> rows;
  rows.reserve(ordered.size());
  for (const tagCallAdminCmd* record : ordered) rows.push_back(FormatRow(*record));
  return rows;
}

std::vector<CallRowChange> CallRecords::TakeChangedRows() {
  AutoLock lock(m_lock);
  std::vector<CallRowChange> changes;
  changes.reserve(m_changed.size());
  for (DWORD ipv4 : m_changed) {
    // A change that keeps its empty row and host name means the seat no longer exists.
    CallRowChange change{ipv4, {}, std::nullopt};
    const auto found = m_records.find(ipv4);
    if (found != m_records.end()) {
      change.hostName = found->second->hostName;
      change.row = FormatRow(*found->second);
    }
    changes.push_back(std::move(change));
  }
  // Cleared under the same lock as the read, so a later change waits for the next call instead of
  // being lost.
  m_changed.clear();
  return changes;
}

void CallRecords::Prune(LONGLONG now) {
  AutoLock lock(m_lock);
  for (auto& entry : m_records) {
    auto& messages = entry.second->messages;
    // Removes messages older than now, from the front, and stops once kKeptMessages are left. With
    // a limit of 3, five old messages lose the first 2. Recent messages stay even above the limit.
    for (auto it = messages.begin(); messages.size() > kKeptMessages && it != messages.end();) {
      if (it->time < now)
        it = messages.erase(it);
      else
        ++it;
    }
  }
}

bool CallRecords::Empty() {
  AutoLock lock(m_lock);
  return m_records.empty();
}

std::shared_ptr<tagCallAdminCmd> CallRecords::FindSeat(DWORD ipv4) {
  AutoLock lock(m_lock);
  auto found = m_records.find(ipv4);
  if (found == m_records.end()) return nullptr;
  // A copy, so the caller can read it without the lock, and changes made to it do not reach the
  // stored record.
  return std::make_shared<tagCallAdminCmd>(*found->second);
}

HWND CallRecords::GetChatWnd(DWORD ipv4) {
  AutoLock lock(m_lock);
  auto found = m_records.find(ipv4);
  return found == m_records.end() ? nullptr : found->second->chatWnd;
}

// An unknown seat is ignored. A non-null window also keeps the seat from being dropped by
// KeepBound.
void CallRecords::SetChatWnd(DWORD ipv4, HWND window) {
  AutoLock lock(m_lock);
  auto found = m_records.find(ipv4);
  if (found != m_records.end()) found->second->chatWnd = window;
}

void CallRecords::ClearChatWnd(DWORD ipv4) { SetChatWnd(ipv4, nullptr); }

std::vector<HWND> CallRecords::ChatWindows() {
  AutoLock lock(m_lock);
  std::vector<HWND> windows;
  for (const auto& [ipv4, record] : m_records)
    if (record->chatWnd) windows.push_back(record->chatWnd);
  return windows;
}

size_t CallRecords::Size() {
  AutoLock lock(m_lock);
  return m_records.size();
}

size_t CallRecords::DroppedCount() {
  AutoLock lock(m_lock);
  return m_dropped;
}

void CallRecords::FlushDropLog() { m_dropLog.Flush(GetTickCount64()); }
