// The console's sound and behaviour settings: read once from the section "system" at start,
// then overwritten by every settings reply of the voice service.
#pragma once

#include <net/lock.h>
#include <net/protocol/monitor_options.h>
#include <merix/thread_annotations.h>

// The console's one options record, written by the reply worker and read by the views and the
// builders' callers on other threads: every read is one consistent copy.
class SharedMonitorOptions {
 public:
  MonitorOptions Snapshot() const EXCLUDES(m_lock);
  void Replace(const MonitorOptions& options) EXCLUDES(m_lock);

  // The four texts alone, replaced and read as a whole.
  CastSoundSet GetCastSoundSet() const EXCLUDES(m_lock);
  void SetCastSoundSet(const CastSoundSet& sounds) EXCLUDES(m_lock);

 private:
  mutable CriticalSectionEx m_lock;
  MonitorOptions m_options GUARDED_BY(m_lock);
};

// Reads the section "system" of the configuration store into the record.
void LoadMonitorOptions(MonitorOptions& options);

inline CastSoundSet CopyCastSoundSet(const SharedMonitorOptions& options) { return options.GetCastSoundSet(); }
