/*
 * Reads the account values from the ini file and builds the parameter strings for the two SDKs. A
 * missing file leaves the defaults.
 */
#include "vocane_settings.h"

#include <boost/algorithm/string/trim.hpp>

#include <fstream>

std::string VocaneSettings::LoginParams() const { return " appid = " + newAppId + ",work_dir =   .  "; }

std::string VocaneSettings::InitParams() const {
  return "server_url=" + serverHost + ", appid=" + oldAppId + ",timeout=10000 ";
}

VocaneSettings LoadVocaneSettings(const std::string& host_folder) {
  VocaneSettings settings;
  std::ifstream in(host_folder + "/config/vocane.ini");
  std::string line;
  while (std::getline(in, line)) {
    // The first "=" splits the line, so " server_host = a=b " gives the value "a=b".
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = boost::algorithm::trim_copy(line.substr(0, eq));
    const std::string value = boost::algorithm::trim_copy(line.substr(eq + 1));
    // An empty value keeps the default; of repeated keys, the last one counts.
    if (value.empty()) continue;
    if (key == "new_appid")
      settings.newAppId = value;
    else if (key == "old_appid")
      settings.oldAppId = value;
    else if (key == "server_host")
      settings.serverHost = value;
  }
  return settings;
}
