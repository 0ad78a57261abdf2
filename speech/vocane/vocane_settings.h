// The speech SDK's account values, kept in the host program's
// "config/vocane.ini" (key=value lines); built-in defaults otherwise.
#ifndef SPEECH_VOCANE_SETTINGS_H
#define SPEECH_VOCANE_SETTINGS_H

#include <string>

struct VocaneSettings {
  std::string newAppId = "e7b1d9c4";     // "new_appid"
  std::string oldAppId = "b2e9a6d1";     // "old_appid"
  std::string serverHost = "localhost";  // "server_host", the older SDK's speech server

  std::string LoginParams() const;  // for the newer SDK's login
  std::string InitParams() const;   // for the older SDK's initialisation
};

VocaneSettings LoadVocaneSettings(const std::string& host_folder);

#endif
