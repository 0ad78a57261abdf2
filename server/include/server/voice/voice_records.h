#pragma once
#include <win/types.h>

#include <string>

namespace merix {

// One seat address; created by the seat's first hello, only marked when it goes.
struct tagClientInfo {
  std::wstring host;
  DWORD ip = 0;
  SOCKET socket = INVALID_SOCKET;
  DWORD lastSeen = 0;
  BYTE connected = 0;
};

// "HH:MM" of a local time, as timed broadcasts name their minutes.
std::wstring FormatHourMinute(const SYSTEMTIME& time);

// One loaded time of a timed broadcast.
struct tagTimeCastInfo {
  int id = 0;
  int voiceid = 0;
  std::wstring theme;    // at most kThemeLimit characters
  std::wstring content;  // at most kContentLimit
  std::wstring time;     // at most kTimeLimit, "HH:MM" times joined by "|"
  int issystem = 0;
  int modifytime = 0;
};

}  // namespace merix
