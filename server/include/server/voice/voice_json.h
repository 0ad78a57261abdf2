#pragma once
#include <server/voice/voice_records.h>

#include <json/value.h>

#include <string>
#include <vector>

class package;

namespace merix {

// The JSON body of a request (one narrow string field), parsed as far as it goes.
Json::Value ReadJsonRequest(package& request);
// A text key of a request in UTF-16, cut to limit characters.
std::wstring RequestText(const Json::Value& body, const char* key, size_t limit = std::wstring::npos);
// Wide text in the ANSI code page, as JSON bodies carry it.
std::string Ansi(const std::wstring& text);
DWORD NowSeconds();

std::string BuildCallAdminJson(const std::string& host, const std::string& txt, DWORD now);
std::string BuildChatMsgJson(const std::string& ip, const std::string& host, DWORD now, const std::string& txt);
std::string BuildCallAdminVoiceJson(const MonitorOptions& settings, const std::string& host, const std::string& txt);
std::string BuildCastVoiceJson(const MonitorOptions& settings, const tagTimeCastInfo& entry);
std::string BuildSettingsJson(const MonitorOptions& settings);
std::string BuildClientSetJson(const MonitorOptions& settings);
SysSetRow ParseSettingsJson(const Json::Value& body);

// A package with an optional u32, then the text as a narrow string field.
std::vector<BYTE> BuildTextPackage(DWORD command, DWORD sequence, const DWORD* leadingU32, const std::string& text);

}  // namespace merix
