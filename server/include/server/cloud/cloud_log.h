#pragma once
#include <string>

#include <merix/config.h>
#include <merix/log.h>
#include <merix/text.h>

namespace merix {

// Lines of the cloud service go to the plug-in's program log: its own events and faults here,
template <typename... Args>
void CloudLog(LPCWSTR format, Args... args) {
  AfxLogWrite(AfxGetProgramLog(), format, args...);
}

// and here what a peer can cause at will by doing something wrong or meeting a limit, within the
// log's day budget of noise.
template <typename... Args>
void CloudNoise(LPCWSTR format, Args... args) {
  AfxLogNoise(AfxGetProgramLog(), format, args...);
}

// "config"/"debug" non-zero adds the detail lines; read at every use so it can change live.
inline bool CloudDebug() { return AfxGetConfigInt(L"config", L"debug", 0) != 0; }

inline std::wstring IpText(DWORD ip) {
  wchar_t text[20] = {};
  AfxIpToText(ip, text, 20);
  return text;
}

}  // namespace merix
