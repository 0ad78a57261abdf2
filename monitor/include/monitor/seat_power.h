// The request to a seat's agent (UDP 5767) to restart or shut down the seat.
#pragma once

#include <net/protocol/agent_commands.h>
#include <net/protocol/ports.h>

#include <array>

enum class SeatPowerAction : DWORD { ShutDown = 0, Restart = 1 };

std::array<BYTE, 48> BuildSeatPowerPackage(SeatPowerAction action);
// Sends the request and waits up to 2 s for the agent's answer, whose content is not read.
bool RequestSeatPower(DWORD ipv4, SeatPowerAction action, WORD port = kSeatAgentPort, int cancelFd = -1);
