// The attacks of one seat with many addresses, as the soak bench's worker processes run them:
// what each connection of an attack does, and the plain records the bench and its workers
// exchange about them.
#pragma once
#include <win/types.h>

#include <string>

enum class AttackKind : int {
  UnreadReplies,  // requests that get replies, as fast as the socket takes them; never reads
  Incomplete,     // a 1 MiB package but its last byte; again after each close
  SeatRecords,    // a sweep: one seat hello with a 1,023-byte name from each address, then goes
  Places,         // one whole package, then idles on the connection
  UpdateList,     // the updater's list request, again once answered
  Logon,          // a logon with a wrong password, again once answered
  LogFlood,       // refused and unknown commands, then a bad package that ends the connection
  BegunStorm,     // the start of a 1 MiB package, closed at once and connected again at once
  UnreadChunks,   // update-file chunk requests as fast as the socket takes them; never reads
  Reconnects,     // a whole request, closed at once and connected again at once
};
enum class Service : int { Voice, Cloud };

// One attack: the addresses 127.<block>.x.y numbered 0 to addresses-1, each with perAddress
// connections to the port (a sweep: one connection at a time from each address).
struct AttackJob {
  AttackKind kind;
  Service service;
  WORD port;
  int block;
  int addresses;
  int perAddress;
  int connectsPerSecond = 0;   // over all the workers; 0: as fast as the connections go
  bool kernelBuffers = false;  // the kernel sizes every socket's buffers, the traits' small ones unset
};

struct AttackTally {
  long connected = 0;  // connections made
  long failed = 0;     // connects refused, or not done within their time
  long closed = 0;     // connections the server ended
  long long bytesSent = 0;
  long answered = 0;  // replies read whole, by the attacks that wait for them

  AttackTally& operator+=(const AttackTally& other) {
    connected += other.connected;
    failed += other.failed;
    closed += other.closed;
    bytesSent += other.bytesSent;
    answered += other.answered;
    return *this;
  }
};

constexpr int kMostJobs = 16;

// Attacker address number index of a block: 127.<block>.<index / 254>.<index % 254 + 1>, so that
// no address ends in 0 or 255; a block holds 65,024 addresses.
inline std::string AttackerAddress(int block, int index) {
  return "127." + std::to_string(block) + "." + std::to_string(index / 254) + "." + std::to_string(index % 254 + 1);
}
constexpr int kBlockAddresses = 254 * 256;

// What the bench and a worker say to each other over their control socket.
struct ControlMessage {
  enum class Type : int { Order, Stop, Finished, Report };
  Type type = Type::Stop;
  int jobs = 0;
  AttackJob job[kMostJobs] = {};
  AttackTally tally[kMostJobs] = {};
};
