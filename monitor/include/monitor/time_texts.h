// Date, time and duration texts of the console's pages, and the splitter of "|"-joined lists.
#pragma once

#include <win/types.h>

#include <string>
#include <vector>

std::string FormatDateTime(LONGLONG seconds);     // local "YYYY-MM-DD hh:mm:ss"
std::string FormatHourMinuteA(LONGLONG seconds);  // local "hh:mm"
std::wstring FormatHourMinute(LONGLONG seconds);
std::string FormatDuration(DWORD seconds);  // "%d小时%d分%d秒" in the ANSI code page

// Every piece before a separator (empty ones too), then the rest when it is not empty.
void SplitWString(const std::wstring& text, wchar_t separator, std::vector<std::wstring>& pieces);
