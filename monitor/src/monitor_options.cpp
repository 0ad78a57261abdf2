/*
 * Reads the console's settings from the configuration and shares them between threads.
 * SharedMonitorOptions hands out and takes in whole copies under m_lock, so a reader does not see
 * a half-made change.
 */
#include <monitor/monitor_options.h>

#include <merix/config.h>

namespace {

constexpr wchar_t kSection[] = L"system";
constexpr int kTextBufferChars = 1024;

std::wstring ReadText(const wchar_t* key) {
  wchar_t buffer[kTextBufferChars] = {};
  AfxGetConfigString(kSection, key, buffer, kTextBufferChars, L"");
  return buffer;
}

bool ReadFlag(const wchar_t* key, int defaultValue) { return AfxGetConfigInt(kSection, key, defaultValue) != 0; }

}  // namespace

MonitorOptions SharedMonitorOptions::Snapshot() const {
  AutoLock lock(m_lock);
  return m_options;
}

void SharedMonitorOptions::Replace(const MonitorOptions& options) {
  AutoLock lock(m_lock);
  m_options = options;
}

CastSoundSet SharedMonitorOptions::GetCastSoundSet() const {
  AutoLock lock(m_lock);
  return m_options.sounds;
}

// Changes the sounds alone. Doing this with Snapshot and Replace could undo another thread's
// change to a different option in between.
void SharedMonitorOptions::SetCastSoundSet(const CastSoundSet& sounds) {
  AutoLock lock(m_lock);
  m_options.sounds = sounds;
}

// Fills the caller's struct without a lock, so shared options are best loaded into a local one and
// passed to Replace. A key may differ from its field: needcastip is read from arrowcasttip. The
// last arguments are the defaults, such as volume 50 and area on.
void LoadMonitorOptions(MonitorOptions& options) {
  options.sounds =
      CastSoundSet(ReadText(L"nomalcastpre"), ReadText(L"timecastbg"), ReadText(L"txtcastpre"), ReadText(L"voicetype"));
  options.needcastip = ReadFlag(L"arrowcasttip", 0);
  options.callinterval = AfxGetConfigInt(kSection, L"calltnterval", 30);
  options.arrowtalk = ReadFlag(L"arrowtalk", 0);
  options.evasiontip = ReadFlag(L"evasiontip", 0);
  options.calladmintip = ReadFlag(L"calladmintip", 0);
  options.volume = AfxGetConfigInt(kSection, L"volume", 50);
  options.area = ReadFlag(L"area", 1);
}
