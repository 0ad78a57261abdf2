// Reading the voice service's pushes to the console: a seat's call (0xA00D), a seat's chat
// message (0xA012) and the seats whose link is gone (0xA021). A push that cannot be read is
// dropped with a log line; it never becomes a row.
#pragma once

#include <net/package.h>
#include <win/types.h>

#include <optional>
#include <string>
#include <vector>

constexpr DWORD CMD_CALLADMIN = 0xA00D;
constexpr DWORD CMD_SENDMSG2CLIENT = 0xA011;
constexpr DWORD CMD_SENDMSG2MONITOR = 0xA012;
constexpr DWORD CMD_QUERY_OFFLINE_CLIENTS = 0xA021;

struct SeatMessage {
  DWORD ipv4 = 0;  // as the push carried it
  std::wstring host;
  std::wstring text;
  LONGLONG time = 0;
};

// The reader stands behind the header. Empty for a short body, JSON that does not parse, keys of
// the wrong type or an empty host name.
std::optional<SeatMessage> ReadSeatMessage(package& reader, DWORD command);
// The addresses of an 0xA021 body; empty when it cannot be read whole.
std::vector<DWORD> ReadOfflineSeats(package& reader);
