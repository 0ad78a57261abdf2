/*
 * Turns clock seconds and durations into display text, and splits wide text at a separator. The
 * date and time functions first convert to local time through the same helper.
 */
#include <monitor/time_texts.h>

#include <net/text_conv.h>
#include <win/clock.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr size_t kTextChars = 1024;

SYSTEMTIME Local(LONGLONG seconds) {
  SYSTEMTIME local{};
  ClockSecondsToLocal(seconds, &local);
  return local;
}

}  // namespace

std::string FormatDateTime(LONGLONG seconds) {
  const SYSTEMTIME t = Local(seconds);
  char text[kTextChars] = {};
  std::snprintf(text, kTextChars, "%4d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return text;
}

std::string FormatHourMinuteA(LONGLONG seconds) {
  const SYSTEMTIME t = Local(seconds);
  char text[kTextChars] = {};
  std::snprintf(text, kTextChars, "%02d:%02d", t.wHour, t.wMinute);
  return text;
}

std::wstring FormatHourMinute(LONGLONG seconds) {
  const SYSTEMTIME t = Local(seconds);
  wchar_t text[kTextChars] = {};
  std::swprintf(text, kTextChars, L"%02d:%02d", t.wHour, t.wMinute);
  return text;
}

// 3725 seconds gives 1 hour, 2 minutes and 5 seconds. Hours are not wrapped into days, so 90000
// seconds shows 25 hours.
std::string FormatDuration(DWORD seconds) {
  wchar_t text[kTextChars] = {};
  std::swprintf(text, kTextChars, L"%u小时%u分%u秒", seconds / 3600, seconds % 3600 / 60, seconds % 60);
  std::string ansi;
  WideToAnsi(text, ansi);
  return ansi;
}

// Empty pieces in the middle are kept, but one at the end is not: "a,,b," gives "a", "" and "b".
// Empty text gives no pieces.
void SplitWString(const std::wstring& text, wchar_t separator, std::vector<std::wstring>& pieces) {
  pieces.clear();
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::wstring::npos; at = text.find(separator, start)) {
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
}
