#pragma once
#include <string>

#include <win/types.h>

// One seat of the café as the cloud service sees it. Times are seconds since 1970.
struct tagCloudClientInfo {
  std::wstring name;      // computer name, at most 39 characters
  std::wstring mac;       // MAC text, at most 39 characters
  DWORD ip = 0;           // IPv4 as a socket address holds it
  DWORD begin = 0;        // begin of the running evasion, or of the current stretch
  DWORD last = 0;         // latest measurement
  DWORD lockTime = 0;     // last lock notice
  DWORD duration = 0;     // last - begin at the latest measurement
  BYTE AssistOnline = 0;  // billed by the billing agent
  BYTE CoundOnline = 0;   // listed by a diskless-boot server
  BYTE WhiteUser = 0;     // put on the white list while running
  BYTE Lock = 0;          // screen locked
  BYTE OnEvasion = 0;
  BYTE Amin = 0;  // administrator's seat

  explicit tagCloudClientInfo(DWORD now) : begin(now), last(now), lockTime(now) {}

  // Brings last and duration up to now; a clock that went back counts as no time.
  void Measure(DWORD now) {
    last = now;
    duration = last >= begin ? last - begin : 0;
  }
};
