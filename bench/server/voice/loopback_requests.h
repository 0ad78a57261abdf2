// Small loopback client pieces the load tools share: one-off requests. Addresses and ports come
// from the tests' loopback library.
#pragma once
#include <net/testing/sockets.h>

#include <string>

#include <win/types.h>

// One request on a fresh link from the given address; true when answered.
bool AskOnce(const char* from, WORD port, DWORD command, const std::string* body);
// Asks the voice service as the console on 127.0.0.2 (which registers it) until it answers, for
// at most 15 s: the hub opens its ports at its first tick.
bool WaitForVoiceService(WORD port);
