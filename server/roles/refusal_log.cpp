/*
 * Keeps refused commands from flooding the log. An address's first refusal in a minute is written
 * at once, later ones are counted, and addresses beyond the bound share one count. The counts are
 * written when a call falls in another minute; Flush does this even if no further refusal comes.
 */
#include <server/roles/refusal_log.h>

#include <merix/log.h>
#include <merix/text.h>

#include <win/format.h>

namespace merix {

namespace {

std::wstring IpText(DWORD ip) {
  wchar_t text[20] = {};
  AfxIpToText(ip, text, 20);
  return text;
}

}  // namespace

void RefusalLog::TakeFinishedMinutes(DWORD minute, std::vector<std::wstring>& lines) {
  // Any difference ends the minute, so a clock set back also closes the count instead of stalling
  // it.
  if (minute == m_minute) return;
  for (const auto& [ip, more] : m_more)
    if (more)
      lines.push_back(FormatWide(L"%s::OnReceive->refused %u more commands from %s in that minute", m_service.c_str(),
                                 static_cast<unsigned>(more), IpText(ip).c_str()));
  if (m_unlisted)
    lines.push_back(FormatWide(L"%s::OnReceive->refused %u commands from further addresses in that minute",
                               m_service.c_str(), static_cast<unsigned>(m_unlisted)));
  m_more.clear();
  m_unlisted = 0;
  m_minute = minute;
}

void RefusalLog::Refused(DWORD ip, DWORD command, PeerRole role, DWORD now) {
  std::vector<std::wstring> lines;
  {
    AutoLock lock(m_lock);
    TakeFinishedMinutes(now / 60, lines);
    const auto it = m_more.find(ip);
    if (it != m_more.end()) {
      ++it->second;
    } else if (m_more.size() >= kMostAddresses) {
      ++m_unlisted;
    } else {
      // Starts at 0 because the first refusal gets its own line: five in one minute give that
      // line, then "4 more".
      m_more.emplace(ip, 0);
      lines.push_back(FormatWide(L"%s::OnReceive->refused command 0x%X from %s: only the %s may send it",
                                 m_service.c_str(), static_cast<unsigned>(command), IpText(ip).c_str(),
                                 RoleName(role)));
    }
  }
  // Written after the lock is released, so a slow log does not hold up other refusals.
  Write(lines);
}

void RefusalLog::Flush(DWORD now) {
  std::vector<std::wstring> lines;
  {
    AutoLock lock(m_lock);
    TakeFinishedMinutes(now / 60, lines);
  }
  Write(lines);
}

void RefusalLog::Write(const std::vector<std::wstring>& lines) {
  for (const std::wstring& line : lines) AfxLogNoise(AfxGetProgramLog(), L"%s", line.c_str());
}

}  // namespace merix
