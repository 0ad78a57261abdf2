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
  std::wstring theme;    // at most 48 characters
  std::wstring content;  // at most 510
  std::wstring time;     // at most 510, "HH:MM" times joined by "|"
  int issystem = 0;
  int modifytime = 0;
};

struct CastSoundSet {
  std::wstring nomalcastpre;
  std::wstring timecastbg;
  std::wstring txtcastpre;
  std::wstring voicetype;
};

struct MonitorOptions {
  CastSoundSet sounds;
  bool needcastip = false;
  int callinterval = 0;
  bool arrowtalk = false;
  bool evasiontip = false;
  bool calladmintip = false;
  int volume = 0;
  bool area = false;
  bool starttimecast = false;
};

// The settings as stored in tSysSet (and as they come from the console).
struct SysSetRow {
  CastSoundSet sounds;
  int arrowtalk = 0;
  int needcastip = 0;
  int callinterval = 0;
  int calladmintip = 0;
  int evasiontip = 0;
  int volume = 0;
  int area = 0;
  int starttimecast = 0;
};

}  // namespace merix
