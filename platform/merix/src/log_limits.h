// What one open log lets through, so that no peer can grow a log without bound: a line that comes
// again within a minute (the same format with the same texts, whatever its numbers) is written
// kWrittenRepeats times, the later ones are counted and told in one line once the minute is over;
// and a local day's lines take at most the day's bytes, after which one line says that the rest of
// the day is dropped. A log keeps two of them: one for its own lines (TOLVANE_LOG_DAY_BYTES, 16 MiB
// unless given) and one for the noise of peers (TOLVANE_LOG_NOISE_DAY_BYTES, 8 MiB).
#pragma once

#include <win/types.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class LogLimits {
 public:
  static constexpr unsigned kWrittenRepeats = 10;
  static constexpr ULONGLONG kRepeatWindowMs = 60000;
  static constexpr size_t kMostTrackedLines = 1024;
  static constexpr uint64_t kDefaultDayBytes = 16u << 20;
  static constexpr uint64_t kDefaultNoiseDayBytes = 8u << 20;

  // The day's bytes from the environment variable, or the default when it is unset or not a number.
  static uint64_t DayBytesFromEnvironment(const char* variable, uint64_t fallback);

  // noise: the budget of peers' noise, whose day note says so.
  LogLimits(uint64_t dayBytes, bool noise) : m_dayBytes(dayBytes), m_what(noise ? "noise lines" : "lines") {}

  // The texts to write for one line (each becomes a line of its own, in order), given what the
  // line says apart from its numbers; empty when the line is held back. The owner serialises calls.
  std::vector<std::wstring> Admit(const std::wstring& key, const std::wstring& text);
  // The counts still held, told now (at the close).
  std::vector<std::wstring> Flush();
  // The lines (UTF-8, each ended by a line feed) to write for a text of the local day (yyyymmdd)
  // with its time stamp: the text while the day's bytes last, else nothing; the first text that
  // does not fit is replaced by the note that the day's lines are dropped, and the first line of
  // the next day is preceded by how many were.
  std::vector<std::string> Budget(const std::string& stamp, const std::string& text, int day);

 private:
  struct Repeat {
    ULONGLONG windowStart = 0;
    unsigned seen = 0;
    unsigned held = 0;
    std::wstring lastText;
  };
  void Sweep(ULONGLONG now, bool all, std::vector<std::wstring>& out);

  const uint64_t m_dayBytes;
  const char* const m_what;
  std::unordered_map<std::wstring, Repeat> m_repeats;
  ULONGLONG m_lastSweep = 0;
  int m_day = 0;  // yyyymmdd of the counted bytes
  uint64_t m_bytesToday = 0;
  uint64_t m_droppedToday = 0;
};
