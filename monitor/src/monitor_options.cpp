#include <monitor/monitor_options.h>

#include <merix/config.h>

#include <utility>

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

CastSoundSet::CastSoundSet(std::wstring normalCastPrefix, std::wstring timeCastBackground, std::wstring textCastPrefix,
                           std::wstring voiceType)
    : normalCastPrefix(std::move(normalCastPrefix)),
      timeCastBackground(std::move(timeCastBackground)),
      textCastPrefix(std::move(textCastPrefix)),
      voiceType(std::move(voiceType)) {}

CastSoundSet MonitorOptions::GetCastSoundSet() const {
  AutoLock lock(soundLock_);
  return sounds_;
}

void MonitorOptions::SetCastSoundSet(const CastSoundSet& sounds) {
  AutoLock lock(soundLock_);
  sounds_ = sounds;
}

void LoadMonitorOptions(MonitorOptions& options) {
  options.SetCastSoundSet(CastSoundSet(ReadText(L"nomalcastpre"), ReadText(L"timecastbg"), ReadText(L"txtcastpre"),
                                       ReadText(L"voicetype")));
  options.needcastip = ReadFlag(L"arrowcasttip", 0);
  options.callinterval = AfxGetConfigInt(kSection, L"calltnterval", 30);
  options.arrowtalk = ReadFlag(L"arrowtalk", 0);
  options.evasiontip = ReadFlag(L"evasiontip", 0);
  options.calladmintip = ReadFlag(L"calladmintip", 0);
  options.volume = AfxGetConfigInt(kSection, L"volume", 50);
  options.area = ReadFlag(L"area", 1);
}
