// The JSON bodies of the console's requests to the voice service and jobs to the voice end.
// Caller texts arrive in the ANSI code page; the sound names come from the options' sound set,
// which callers pass as one consistent copy.
// Each builder writes compact JSON, keys in ascending order, one line feed; an empty result
// means failure and is never sent.
#pragma once

#include <net/protocol/monitor_options.h>

#include <string>

void BuildTextVoiceJson(const std::string& fileName, const MonitorOptions& options, int id, const std::string& text,
                        std::string& out);
void BuildCallVoiceJson(const std::string& seatNumber, const std::string& host, const MonitorOptions& options,
                        const std::string& text, std::string& out);
void BuildNullHostCastJson(const std::string& hostList, const MonitorOptions& options, bool play, std::string& out);
void BuildCastVoiceJson(const std::string& content, const MonitorOptions& options, int voiceId, int timeValue,
                        const std::string& theme, bool system, std::string& out);
void BuildCallAdminVoiceJson(const std::string& text, const MonitorOptions& options, const std::string& host,
                             std::string& out);
void BuildChatMsgJson(const std::string& host, const std::string& ipText, int timeSeconds, const std::string& text,
                      std::string& out);
void BuildThemeJson(int voiceId, const std::string& theme, const std::string& content, bool system, std::string& out);
void BuildTimeCastJson(int voiceId, const std::string& timeList, bool system, std::string& out);
void BuildTimeCastEditJson(int id, const std::string& timeText, int voiceId, bool system, std::string& out);
void BuildThemeIdJson(int voiceId, const std::string& theme, std::string& out);
void BuildIdJson(int id, std::string& out);
void BuildVoiceIdJson(int voiceId, std::string& out);
