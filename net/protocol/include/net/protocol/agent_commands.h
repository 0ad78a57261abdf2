#pragma once
#include <win/types.h>

// Requests to a seat's agent (UDP, kSeatAgentPort).
constexpr DWORD CMD_SEAT_POWER = 3;
