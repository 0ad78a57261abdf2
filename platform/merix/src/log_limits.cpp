/*
 * Thins a log's lines in two stages: Admit holds back repeats by key, then Budget bounds the bytes
 * of each day. A key's minute runs from its first line, and Sweep turns what was held into a
 * summary text that passes through Budget like the others. No timer runs, so a summary comes with
 * a later Admit or with Flush.
 */
#include "log_limits.h"

#include <win/clock.h>
#include <win/format.h>

#include <cstdlib>

uint64_t LogLimits::DayBytesFromEnvironment(const char* variable, uint64_t fallback) {
  const char* text = std::getenv(variable);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  // "16M" stops at the M and gives the fallback, as does 0.
  return *end == 0 && value > 0 ? value : fallback;
}

std::vector<std::wstring> LogLimits::Admit(const std::wstring& key, const std::wstring& text) {
  std::vector<std::wstring> out;
  const ULONGLONG now = GetTickCount64();
  // Once a second: a line tracked lives a minute, so a full table swept at every line would be
  // walked whole for nothing while a storm of distinct lines comes.
  if (now - m_lastSweep >= 1000) {
    // Sweeping before the lookup lets an expired key start afresh with this text, its summary
    // placed ahead of it.
    Sweep(now, false, out);
    m_lastSweep = now;
  }
  const auto it = m_repeats.find(key);
  if (it == m_repeats.end()) {
    // Past the most tracked lines a new one is written untracked: the day's bytes still bound it.
    if (m_repeats.size() < kMostTrackedLines) m_repeats.emplace(key, Repeat{now, 1, 0, {}});
    out.push_back(text);
    return out;
  }
  Repeat& repeat = it->second;
  // The first line was stored with seen at 1, so with a limit of 10 the eleventh is the first one
  // held.
  if (++repeat.seen <= kWrittenRepeats) {
    out.push_back(text);
  } else {
    ++repeat.held;
    repeat.lastText = text;
  }
  return out;
}

std::vector<std::wstring> LogLimits::Flush() {
  std::vector<std::wstring> out;
  Sweep(GetTickCount64(), true, out);
  return out;
}

void LogLimits::Sweep(ULONGLONG now, bool all, std::vector<std::wstring>& out) {
  for (auto it = m_repeats.begin(); it != m_repeats.end();) {
    const Repeat& repeat = it->second;
    // Repeats do not renew windowStart, so a steady stream still yields summaries instead of being
    // held forever.
    if (!all && now - repeat.windowStart < kRepeatWindowMs) {
      ++it;
      continue;
    }
    if (repeat.held > 0)
      out.push_back(FormatWide(L"(%u more within a minute, the last:) %s", repeat.held, repeat.lastText.c_str()));
    it = m_repeats.erase(it);
  }
}

std::vector<std::string> LogLimits::Budget(const std::string& stamp, const std::string& text, int day) {
  std::vector<std::string> out;
  if (day != m_day) {
    // m_day still names the day that ended, so the note is built before the counters are reset.
    if (m_droppedToday > 0)
      out.push_back(stamp + FormatAnsi("log: %llu %s of %d were dropped after its %llu bytes\n",
                                       static_cast<unsigned long long>(m_droppedToday), m_what, m_day,
                                       static_cast<unsigned long long>(m_dayBytes)));
    m_day = day;
    m_bytesToday = 0;
    m_droppedToday = 0;
  }
  // After the first drop even a line short enough to fit is dropped, which keeps the note below to
  // one a day.
  if (m_droppedToday > 0) {
    ++m_droppedToday;
    return out;
  }
  std::string line = stamp + text + "\n";
  // With 90 of 100 bytes used, a line of 10 fits and one of 11 is dropped. The notes themselves
  // are not counted.
  if (m_bytesToday + line.size() > m_dayBytes) {
    ++m_droppedToday;
    out.push_back(stamp + FormatAnsi("log: the day's %llu bytes of %s are written, its later ones are dropped\n",
                                     static_cast<unsigned long long>(m_dayBytes), m_what));
    return out;
  }
  m_bytesToday += line.size();
  out.push_back(std::move(line));
  return out;
}
