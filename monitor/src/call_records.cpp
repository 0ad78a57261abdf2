#include <monitor/call_records.h>

#include <net/text_conv.h>
#include <monitor/time_texts.h>

namespace {

std::wstring TimeText(LONGLONG seconds) {
  std::wstring text;
  AnsiToWide(FormatDateTime(seconds).c_str(), text);
  return text;
}

}  // namespace

HWND CallRecords::AddMessage(const std::wstring& host, DWORD ipv4, const std::wstring& text, LONGLONG time) {
  AutoLock lock(m_lock);
  tagCallMsg message{text, time, true, true};
  auto found = m_records.find(host);
  if (found != m_records.end()) {
    tagCallAdminCmd& record = *found->second;
    ++record.count;
    record.replied = false;
    for (tagCallMsg& old : record.messages) old.latest = false;
    record.messages.push_back(std::move(message));
  } else {
    auto record = std::make_shared<tagCallAdminCmd>();
    record->hostName = host;
    record->ipv4 = ipv4;
    record->count = 1;
    record->messages.push_back(std::move(message));
    m_records.emplace(host, std::move(record));
  }
  tagCallAdminCmd* byIp = FirstByIp(ipv4);
  return byIp ? byIp->chatWnd : nullptr;
}

bool CallRecords::RecordReply(const std::wstring& host, const std::wstring& text, LONGLONG now, DWORD& ipv4) {
  AutoLock lock(m_lock);
  auto found = m_records.find(host);
  if (found == m_records.end()) return false;
  tagCallAdminCmd& record = *found->second;
  record.replied = true;
  record.messages.push_back(tagCallMsg{text, now, true, false});
  ipv4 = record.ipv4;
  return true;
}

tagCallAdminCmd* CallRecords::FirstByIp(DWORD ipv4) {
  for (auto& [name, record] : m_records)
    if (record->ipv4 == ipv4) return record.get();
  return nullptr;
}

HWND CallRecords::RemoveHostByIp(DWORD ipv4, bool& removed) {
  AutoLock lock(m_lock);
  removed = false;
  for (auto it = m_records.begin(); it != m_records.end(); ++it) {
    if (it->second->ipv4 != ipv4) continue;
    HWND window = it->second->chatWnd;
    m_records.erase(it);
    removed = true;
    return window;
  }
  return nullptr;
}

int CallRecords::CountUnreplied() {
  AutoLock lock(m_lock);
  int count = 0;
  for (const auto& [name, record] : m_records)
    if (!record->replied) ++count;
  return count;
}

std::vector<CallRow> CallRecords::FormatRows() {
  AutoLock lock(m_lock);
  std::vector<CallRow> rows;
  rows.reserve(m_records.size());
  for (const auto& [name, record] : m_records) {
    CallRow row{record->hostName + L"号机", std::to_wstring(record->count), L"", L"【已回复】"};
    for (const tagCallMsg& message : record->messages) {
      if (!message.latest) continue;
      row.time = TimeText(message.time);
      if (!record->replied) row.status = L"[" + message.text + L"]";
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void CallRecords::Prune(LONGLONG now) {
  AutoLock lock(m_lock);
  for (auto& [name, record] : m_records) {
    auto& messages = record->messages;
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

std::shared_ptr<tagCallAdminCmd> CallRecords::FindHost(const std::wstring& host) {
  AutoLock lock(m_lock);
  auto found = m_records.find(host);
  if (found == m_records.end()) return nullptr;
  return std::make_shared<tagCallAdminCmd>(*found->second);
}

HWND CallRecords::GetChatWnd(const std::wstring& host) {
  AutoLock lock(m_lock);
  auto found = m_records.find(host);
  return found == m_records.end() ? nullptr : found->second->chatWnd;
}

void CallRecords::SetChatWnd(const std::wstring& host, HWND window) {
  AutoLock lock(m_lock);
  auto found = m_records.find(host);
  if (found != m_records.end()) found->second->chatWnd = window;
}

void CallRecords::ClearChatWnd(const std::wstring& host) { SetChatWnd(host, nullptr); }

std::vector<HWND> CallRecords::ChatWindows() {
  AutoLock lock(m_lock);
  std::vector<HWND> windows;
  for (const auto& [name, record] : m_records)
    if (record->chatWnd) windows.push_back(record->chatWnd);
  return windows;
}

std::wstring HostFromRowName(const std::wstring& cell) {
  const size_t mark = cell.find(L"号机");
  if (mark == std::wstring::npos || mark == 0) return {};
  return cell.substr(0, mark);
}
