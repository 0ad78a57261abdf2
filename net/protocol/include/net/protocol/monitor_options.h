// The voice settings as the voice service keeps them and the console shows and edits them: one
// record for both ends, with the field names of the settings JSON.
#pragma once

#include <string>

// The four sound names most voice jobs carry; built, copied and assigned as one value.
struct CastSoundSet {
  CastSoundSet() = default;
  CastSoundSet(std::wstring nomalcastpre, std::wstring timecastbg, std::wstring txtcastpre, std::wstring voicetype);

  std::wstring nomalcastpre;  // prefix sound of common broadcasts
  std::wstring timecastbg;    // background sound of timed broadcasts
  std::wstring txtcastpre;    // prefix sound of text broadcasts
  std::wstring voicetype;     // name of the voice, e.g. "普通话-小宁"
};

// A plain value: whoever shares one between threads guards it (the voice service's settings
// store, the console's options).
struct MonitorOptions {
  CastSoundSet sounds;
  bool needcastip = false;    // announce a seat's call by a voice job
  int callinterval = 30;      // seconds a seat waits between two calls
  bool arrowtalk = false;     // seats may chat with the front desk
  bool evasiontip = false;    // the console raises the fee-evasion alert
  bool calladmintip = false;  // the console raises the seat-call alert
  int volume = 50;
  bool area = true;
  bool starttimecast = false;  // timed broadcasts play
};

// 2 when the voice name contains "普通话-小宁", else 1.
int VoiceTypeRule(const CastSoundSet& sounds);

namespace Json {
class Value;
}

// The settings JSON (0xA022 reply, 0xA023 request): every field under its own name, the sound
// names in the ANSI code page.
void BuildSettingsJson(const MonitorOptions& options, std::string& out);
// Missing keys read as 0, "" or false; texts are cut to 126 characters.
MonitorOptions ParseSettingsJson(const Json::Value& body);
