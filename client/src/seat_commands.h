// The voice-service commands a seat sends and reads, and where the service listens.
#pragma once

#include <win/types.h>

enum : DWORD {
  CMD_CALLADMIN = 0xA00D,
  CMD_SENDMSG2CLIENT = 0xA011,
  CMD_SENDMSG2MONITOR = 0xA012,
  CMD_CLIENT_HELLO = 0xA013,
  CMD_QUERY_CLIENTSET = 0xA020,
};

constexpr WORD kSeatVoicePort = 6999;  // "config"/"voiceport" moves it
