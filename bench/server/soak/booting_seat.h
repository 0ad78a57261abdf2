// A seat that has just booted, on an address the hub has never seen: it connects to the voice
// service, says hello and asks for its settings, as the seat client does at its start.
#pragma once
#include <win/types.h>

#include <string>

// True when the settings came, each step within the limit.
bool BootSeat(const std::string& address, WORD voicePort, int limitMs);
// Addresses no other peer of the bench uses, a new one at each call: 127.250.x.y.
std::string NextBootAddress();
