#pragma once
#include "latency.h"

#include <net/protocol/ports.h>

#include <win/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// When each call left its seat, by call number; the console side looks its pushes up here.
class CallLedger {
 public:
  explicit CallLedger(size_t capacity) : m_sentAt(capacity) {}
  // A new call number, or -1 when the ledger is full.
  long Record(int64_t micros) {
    const long id = m_next.fetch_add(1);
    if (id >= static_cast<long>(m_sentAt.size())) return -1;
    m_sentAt[id].store(micros);
    return id;
  }
  int64_t SentAt(long id) const { return id >= 0 && id < static_cast<long>(m_sentAt.size()) ? m_sentAt[id].load() : 0; }
  long Sent() const { return std::min<long>(m_next.load(), static_cast<long>(m_sentAt.size())); }

 private:
  std::vector<std::atomic<int64_t>> m_sentAt;
  std::atomic<long> m_next{0};
};

struct SwarmConfig {
  int seats = 10000;
  WORD port = kVoiceServicePort;
  int threads = 4;
  int helloIntervalMs = 3000;
  int callsPerSecond = 20;
};

// N seats, each on its own 127.0.x.y address, saying hello and asking for the
// settings every few seconds, a few of them calling the staff.
class SeatSwarm {
 public:
  SeatSwarm(const SwarmConfig& config, LatencySamples& roundTrips, CallLedger& calls);
  ~SeatSwarm();
  SeatSwarm(const SeatSwarm&) = delete;
  SeatSwarm& operator=(const SeatSwarm&) = delete;

  // Connects every seat; returns how many links are up.
  int Connect();
  // Runs the seats until the monotonic time given (microseconds); round trips
  // of requests sent before measureFrom (the warm-up) are not counted.
  void Run(int64_t measureFrom, int64_t until);
  // Requests sent and replies received.
  long Sent() const { return m_sent.load(); }
  long Answered() const { return m_answered.load(); }

 private:
  struct Seat;
  void runShare(int share, int64_t measureFrom, int64_t until);

  SwarmConfig m_config;
  LatencySamples& m_roundTrips;
  CallLedger& m_calls;
  std::vector<std::unique_ptr<Seat>> m_seats;
  std::atomic<long> m_sent{0};
  std::atomic<long> m_answered{0};
};

// The seat's address of a seat number: 127.0.10.1 upwards, 250 to a block.
std::string SeatAddress(int seat);

struct SwarmRun {
  int connected = 0;
  long sent = 0;
  long answered = 0;
  double seconds = 0;    // measured, after the warm-up
  double serverCpu = 0;  // percent of one core over the measured time
};

// Connects the seats and runs them; one interval of warm-up registers every seat before anything
// is measured.
SwarmRun RunSwarm(const SwarmConfig& config, int seconds, LatencySamples& roundTrips, CallLedger& calls,
                  const std::function<double()>& serverCpuSeconds);

// What a load tool's command line sets: --seats N, --seconds S, --threads T, --calls PER_SECOND,
// over the tool's own defaults.
struct SwarmOptions {
  SwarmConfig swarm;
  int seconds = 20;
};
SwarmOptions ParseSwarmOptions(int argc, char** argv, SwarmOptions defaults);
