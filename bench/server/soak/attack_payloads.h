// The bytes an attack's connection sends, and how it behaves around them.
#pragma once
#include "attack_plan.h"

#include <net/testing/packages.h>

struct AttackTraits {
  bool repeats;             // sends its payload again and again, never waiting
  bool waitsForReply;       // sends again (or, sweeping, leaves) once a whole reply has come
  bool reads;               // reads (and drops) what the server sends
  bool smallReceiveBuffer;  // the server's replies stop at once in its own buffers
  bool sweeps;              // one connection from each address, one after another
  bool closesOnceSent;      // closes as soon as its payload is sent, and connects again
  int reconnectAfterMs;     // after the server ended the connection
};
const AttackTraits& TraitsOf(AttackKind kind);

// The update file whose chunks UnreadChunks asks for, in the console's update folder.
inline constexpr char kChunkedUpdateFile[] = "tolvanemonitor_chunks.bin";
inline constexpr int kChunkedUpdateMib = 1;

// The console's logon (3335) with the number of a password.
loopback::Bytes LogonRequest(DWORD passwordNumber);

// What one connection of the job from the address number sends.
loopback::Bytes AttackPayload(const AttackJob& job, int address);
