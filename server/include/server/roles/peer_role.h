// Who may send each command of the two services. The server judges a peer only by what it knows
// itself: the connection's own address and the console logon it checked; never by what a package
// claims.
#pragma once

#include <win/types.h>

namespace merix {

enum class PeerRole {
  Anyone,         // the console logon itself, and commands the services do not know (the error reply)
  Updater,        // reads the update files: any address
  Seat,           // any address; what it sends counts for its own address only
  SeatLockAgent,  // any address; a lock notice counts for the connection's own address
  BillingAgent,   // the address in "config"/"agentip", any address while that is empty
  VoiceEnd,       // the address in "config"/"voiceendip", any address while that is empty
  Console,        // an address that passed the console logon
};

// The cloud service's commands (TCP 6998).
PeerRole CloudCommandRole(DWORD command);
// The voice service's commands (TCP 6999). A bare 0xA011 is a seat acknowledging a forwarded reply;
// with a body it is the console's reply to a seat.
PeerRole VoiceCommandRole(DWORD command, bool hasBody);

// The role's name in the log.
const wchar_t* RoleName(PeerRole role);

}  // namespace merix
