#pragma once
#include <win/types.h>

// Commands of the voice service's port and of the voice end's jobs.
enum : DWORD {
    CMD_QUERY_NOMALCAST = 0xA001,
    CMD_QUERY_TIMECAST = 0xA002,
    CMD_PLAY_NOMALCAST = 0xA003,
    CMD_DELETE_NOMALCAST = 0xA004,
    CMD_ADD_NOMALCAST = 0xA005,
    CMD_MODIFY_NOMALCAST = 0xA006,
    CMD_TEXT_VOICE = 0xA007,
    CMD_PLAY_TIMECAST = 0xA008,
    CMD_MODIFY_CASTTIME = 0xA009,
    CMD_ADD_CASTTIME = 0xA00A,
    CMD_DELETE_CASTTIME = 0xA00B,
    CMD_MONITOR_HELLO = 0xA00C,
    CMD_CALLADMIN = 0xA00D,
    CMD_CALL_ANNOUNCE = 0xA00E,
    CMD_CALLADMIN_VOICE = 0xA00F,
    CMD_VOICEEND_HELLO = 0xA010,
    CMD_SENDMSG2CLIENT = 0xA011,
    CMD_SENDMSG2MONITOR = 0xA012,
    CMD_CLIENT_HELLO = 0xA013,
    CMD_QUERY_TEXTVOICE = 0xA014,
    CMD_DELETE_TEXTVOICE = 0xA015,
    CMD_NULLHOST_CAST = 0xA016,
    CMD_DELETE_TIMECAST = 0xA017,
    CMD_ADD_TIMECAST_THEME = 0xA018,
    CMD_MODIFY_TIMECAST_THEME = 0xA019,
    CMD_QUERY_CLIENTSET = 0xA020,
    CMD_QUERY_OFFLINE_CLIENTS = 0xA021,
    CMD_QUERY_SYSSET = 0xA022,
    CMD_SAVE_SYSSET = 0xA023,
    CMD_QUERY_SETTIMECAST = 0xA024,
};

// Default ports; each can be moved by a configuration value of the section "config".
constexpr int kVoiceServicePort = 6999;    // "voiceport"
constexpr int kMonitorPushPort = 7777;     // "monitorport"
constexpr int kVoiceEndPort = 7779;        // "voiceendport"
