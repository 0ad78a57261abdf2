// The console's sound and behaviour settings: read once from the section "system" at start,
// then overwritten by every settings reply of the voice service.
#pragma once

#include <net/lock.h>
#include <win/types.h>

#include <string>

// The four sound names most voice requests carry; built, copied and assigned as one value.
struct CastSoundSet {
  CastSoundSet() = default;
  CastSoundSet(std::wstring normalCastPrefix, std::wstring timeCastBackground, std::wstring textCastPrefix,
               std::wstring voiceType);

  std::wstring normalCastPrefix;    // "nomalcastpre"
  std::wstring timeCastBackground;  // "timecastbg"
  std::wstring textCastPrefix;      // "txtcastpre"
  std::wstring voiceType;           // "voicetype", e.g. "普通话-小宁"
};

class MonitorOptions {
 public:
  // Single numbers and flags: written by the reply thread, read by the views without a lock.
  bool needcastip = false;
  int callinterval = 30;
  bool arrowtalk = false;
  bool evasiontip = false;
  bool calladmintip = false;
  int volume = 50;
  bool area = true;
  bool starttimecast = false;

  // The four texts are replaced and read only as a whole, under the record's lock.
  CastSoundSet GetCastSoundSet() const;
  void SetCastSoundSet(const CastSoundSet& sounds);

 private:
  mutable CriticalSectionEx soundLock_;
  CastSoundSet sounds_ GUARDED_BY(soundLock_);
};

// Reads the section "system" of the configuration store into the record.
void LoadMonitorOptions(MonitorOptions& options);

inline CastSoundSet CopyCastSoundSet(const MonitorOptions& options) { return options.GetCastSoundSet(); }
