#include <server/cloud/refused_checks.h>

#include <win/format.h>

#include <server/cloud/cloud_log.h>

namespace merix {

std::wstring RefusedChecks::TakeFinishedMinute(DWORD minute) {
  if (minute == m_minute) return {};
  std::wstring line;
  if (m_checks)
    line = FormatWide(L"CCloudSev::doGetCliPwd->refused %u password checks from %s%u addresses in that minute",
                      static_cast<unsigned>(m_checks), m_moreAddresses ? L"at least " : L"",
                      static_cast<unsigned>(m_addresses.size()));
  m_minute = minute;
  m_checks = 0;
  m_addresses.clear();
  m_moreAddresses = false;
  return line;
}

void RefusedChecks::Refused(DWORD ip, DWORD now) {
  std::wstring line;
  {
    AutoLock lock(m_lock);
    line = TakeFinishedMinute(now / 60);
    ++m_checks;
    if (m_addresses.size() < kMostCountedAddresses)
      m_addresses.insert(ip);
    else if (!m_addresses.contains(ip))
      m_moreAddresses = true;
  }
  Write(line);
}

void RefusedChecks::Flush(DWORD now) {
  std::wstring line;
  {
    AutoLock lock(m_lock);
    line = TakeFinishedMinute(now / 60);
  }
  Write(line);
}

// A guessing flood is what the desk must learn of: the line is one of those that matter, and
// there is at most one a minute.
void RefusedChecks::Write(const std::wstring& line) {
  if (!line.empty()) CloudLog(L"%s", line.c_str());
}

}  // namespace merix
