#pragma once
#include <server/voice/voice_records.h>

#include <net/protocol/monitor_options.h>

#include <json/value.h>

#include <string>
#include <vector>

class package;

namespace merix {

// The JSON body of a request (one narrow string field), parsed as far as it goes.
Json::Value ReadJsonRequest(package& request);
DWORD NowSeconds();

std::string BuildCallAdminJson(const std::string& host, const std::string& txt, DWORD now);
// The timed-broadcast job; unlike the console's play request its voice follows the settings
// for system broadcasts too.
std::string BuildCastVoiceJson(const MonitorOptions& settings, const tagTimeCastInfo& entry);
std::string BuildClientSetJson(const MonitorOptions& settings);

// A package with an optional u32, then the text as a narrow string field.
std::vector<BYTE> BuildTextPackage(DWORD command, DWORD sequence, const DWORD* leadingU32, const std::string& text);

}  // namespace merix
