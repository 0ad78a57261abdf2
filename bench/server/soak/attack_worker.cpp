#include "attack_worker.h"

#include "attack_payloads.h"
#include "attack_plan.h"
#include "latency.h"

#include <merix/package_header.h>
#include <net/testing/sockets.h>

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

constexpr int64_t kConnectLimitMicros = 3000000;
constexpr int kTickMs = 20;
constexpr int kSweepSlots = 64;  // a worker's connections under way at once in a sweep
constexpr int kMostSendsPerEvent = 16;
constexpr uint64_t kControlKey = UINT64_MAX;
// The kernel rounds it up to its least: what an attacker queues counts in the machine's TCP memory
// beside the hub's, where on a café's network it would sit in the seat's.
constexpr int kSendBuffer = 1;
// A rate-limited job may make up this much of its rate's connections at once.
constexpr double kBurstSeconds = 0.05;

struct Slot {
  enum class State { Waiting, Connecting, Sending, Reading, Done };
  int job = 0;
  int address = 0;  // its number in the job's block
  int fd = -1;
  State state = State::Waiting;
  int64_t since = 0;  // Waiting: when to connect; Connecting: when the connect began
  uint32_t interest = 0;
  size_t sent = 0;         // of the payload
  loopback::Bytes own;     // the payload, where it differs by address
  size_t headerHave = 0;   // of the reply under way
  size_t replyLeft = 0;    // its bytes after the header still to come
  int sweepPosition = -1;  // a sweeping slot: its place among the worker's addresses
  BYTE header[PACKAGE_HEADER_SIZE] = {};
};

class AttackRun {
 public:
  AttackRun(const ControlMessage& order, int control, int index, int workers, std::atomic<long>& connections);
  ~AttackRun();
  // Runs until the bench says stop; false when the bench went.
  bool Run();
  void Report(ControlMessage& report) const;

 private:
  void AddSlots(int job, int index, int workers);
  void Connect(Slot& slot, int64_t now);
  void OnEvents(Slot& slot, uint32_t events, int64_t now);
  void Opened(Slot& slot);
  void Write(Slot& slot, int64_t now);
  void Read(Slot& slot, int64_t now);
  void Answered(Slot& slot, int64_t now);
  void Drop(Slot& slot, int64_t now, bool byServer);
  // Closes the connection itself and connects again, at once when the job's rate allows.
  void Reconnect(Slot& slot, int64_t now);
  void Watch(Slot& slot, uint32_t interest);
  // False when the job's rate allows no connect now; else counts one.
  bool MayConnect(int job);
  void Housekeeping(int64_t now);
  bool SweepsDone() const;
  const loopback::Bytes& Payload(const Slot& slot) const { return slot.own.empty() ? m_payloads[slot.job] : slot.own; }
  const AttackTraits& Traits(const Slot& slot) const { return TraitsOf(m_order.job[slot.job].kind); }
  // The server's end of the connection is always heard of; its bytes only by the attacks that read.
  uint32_t ReadInterest(const Slot& slot) const {
    return EPOLLRDHUP | (Traits(slot).reads ? static_cast<uint32_t>(EPOLLIN) : 0u);
  }

  const ControlMessage m_order;
  const int m_control;
  const int m_epoll;
  std::atomic<long>& m_connections;
  double m_rate[kMostJobs] = {};    // this worker's share of each job's connects a second; 0: no limit
  double m_tokens[kMostJobs] = {};  // connects each rate-limited job may make now
  int64_t m_refilledAt = 0;
  size_t m_firstSlot = 0;                          // where housekeeping starts: the slot a rate held back first
  std::vector<loopback::Bytes> m_payloads;         // of each job, for the attacks whose bytes are alike
  std::vector<std::vector<int>> m_sweepAddresses;  // of each job, this worker's share
  std::vector<Slot> m_slots;
  AttackTally m_tally[kMostJobs];
  BYTE m_scratch[65536];
};

AttackRun::AttackRun(const ControlMessage& order, int control, int index, int workers, std::atomic<long>& connections)
    : m_order(order), m_control(control), m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_connections(connections) {
  epoll_event wake{EPOLLIN, {.u64 = kControlKey}};
  epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_control, &wake);
  m_sweepAddresses.resize(static_cast<size_t>(m_order.jobs));
  for (int job = 0; job < m_order.jobs; ++job) {
    m_payloads.push_back(TraitsOf(m_order.job[job].kind).sweeps ? loopback::Bytes()
                                                                : AttackPayload(m_order.job[job], 0));
    AddSlots(job, index, workers);
    m_rate[job] = m_order.job[job].connectsPerSecond / static_cast<double>(workers);
  }
}

AttackRun::~AttackRun() {
  // Resets rather than orderly closes: the server lets go at once and no port waits.
  const linger abort{1, 0};
  for (Slot& slot : m_slots) {
    if (slot.fd < 0) continue;
    setsockopt(slot.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close(slot.fd);
  }
  close(m_epoll);
}

void AttackRun::AddSlots(int job, int index, int workers) {
  const AttackJob& attack = m_order.job[job];
  std::vector<int> mine;
  for (int address = index; address < attack.addresses; address += workers) mine.push_back(address);
  if (TraitsOf(attack.kind).sweeps) {
    m_sweepAddresses[job] = mine;
    for (int s = 0; s < std::min<int>(kSweepSlots, static_cast<int>(mine.size())); ++s) {
      Slot slot;
      slot.job = job;
      slot.sweepPosition = s;
      slot.address = mine[s];
      m_slots.push_back(slot);
    }
    return;
  }
  for (int address : mine)
    for (int i = 0; i < attack.perAddress; ++i) {
      Slot slot;
      slot.job = job;
      slot.address = address;
      m_slots.push_back(slot);
    }
}

void AttackRun::Connect(Slot& slot, int64_t now) {
  const AttackJob& attack = m_order.job[slot.job];
  slot.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int on = 1;
  // The port is chosen at the connect, for the whole four-tuple: an address's ports never run out.
  setsockopt(slot.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
  if (!attack.kernelBuffers) {
    // What the attack sends waits in the server, not in this machine's kernel, which every test on it shares.
    setsockopt(slot.fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    if (Traits(slot).smallReceiveBuffer) {
      const int least = 1;  // the kernel rounds it up to its least
      setsockopt(slot.fd, SOL_SOCKET, SO_RCVBUF, &least, sizeof least);
    }
  }
  const sockaddr_in from = loopback::Address(AttackerAddress(attack.block, slot.address).c_str(), 0);
  const sockaddr_in to = loopback::Address("127.0.0.1", attack.port);
  if (bind(slot.fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
      (connect(slot.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
    Drop(slot, now, false);
    return;
  }
  slot.state = Slot::State::Connecting;
  slot.since = now;
  slot.interest = EPOLLOUT;
  epoll_event interest{EPOLLOUT, {.u64 = static_cast<uint64_t>(&slot - m_slots.data())}};
  epoll_ctl(m_epoll, EPOLL_CTL_ADD, slot.fd, &interest);
}

void AttackRun::Watch(Slot& slot, uint32_t interest) {
  if (slot.interest == interest) return;
  slot.interest = interest;
  epoll_event changed{interest, {.u64 = static_cast<uint64_t>(&slot - m_slots.data())}};
  epoll_ctl(m_epoll, EPOLL_CTL_MOD, slot.fd, &changed);
}

void AttackRun::OnEvents(Slot& slot, uint32_t events, int64_t now) {
  if (slot.state == Slot::State::Connecting) {
    int error = 0;
    socklen_t size = sizeof error;
    getsockopt(slot.fd, SOL_SOCKET, SO_ERROR, &error, &size);
    if (error != 0) {
      Drop(slot, now, false);
    } else {
      ++m_tally[slot.job].connected;
      m_connections.fetch_add(1, std::memory_order_relaxed);
      Opened(slot);
      Write(slot, now);
    }
    return;
  }
  if (events & EPOLLIN) Read(slot, now);
  if (slot.fd >= 0 && (events & (EPOLLHUP | EPOLLERR | EPOLLRDHUP)) && !(events & EPOLLIN)) Drop(slot, now, true);
  if (slot.fd >= 0 && (events & EPOLLOUT)) Write(slot, now);
}

void AttackRun::Opened(Slot& slot) {
  slot.state = Slot::State::Sending;
  slot.sent = 0;
  slot.headerHave = slot.replyLeft = 0;
  if (Traits(slot).sweeps) slot.own = AttackPayload(m_order.job[slot.job], slot.address);
}

void AttackRun::Write(Slot& slot, int64_t now) {
  if (slot.state != Slot::State::Sending) return;
  const loopback::Bytes& payload = Payload(slot);
  for (int i = 0; i < kMostSendsPerEvent; ++i) {
    const ssize_t n = send(slot.fd, payload.data() + slot.sent, payload.size() - slot.sent, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Watch(slot, EPOLLOUT | ReadInterest(slot));
      return;
    }
    if (n < 0) {
      Drop(slot, now, true);
      return;
    }
    m_tally[slot.job].bytesSent += n;
    slot.sent += static_cast<size_t>(n);
    if (slot.sent < payload.size()) continue;
    if (Traits(slot).closesOnceSent) {
      Reconnect(slot, now);
      return;
    }
    if (!Traits(slot).repeats) {
      slot.state = Slot::State::Reading;
      Watch(slot, ReadInterest(slot));
      return;
    }
    slot.sent = 0;
  }
  Watch(slot, EPOLLOUT | EPOLLRDHUP);  // the socket still takes more: back on the next wait
}

void AttackRun::Read(Slot& slot, int64_t now) {
  for (;;) {
    const ssize_t n = recv(slot.fd, m_scratch, sizeof m_scratch, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      Drop(slot, now, true);
      return;
    }
    if (!Traits(slot).waitsForReply) continue;
    // Cuts the replies: the header's length tells how much of the rest to pass over.
    for (size_t at = 0; at < static_cast<size_t>(n);) {
      if (slot.headerHave < PACKAGE_HEADER_SIZE) {
        const size_t take = std::min(PACKAGE_HEADER_SIZE - slot.headerHave, static_cast<size_t>(n) - at);
        std::copy_n(m_scratch + at, take, slot.header + slot.headerHave);
        slot.headerHave += take;
        at += take;
        if (slot.headerHave == PACKAGE_HEADER_SIZE)
          slot.replyLeft = std::max<DWORD>(PackageLength(slot.header), PACKAGE_HEADER_SIZE) - PACKAGE_HEADER_SIZE;
      } else {
        const size_t take = std::min(slot.replyLeft, static_cast<size_t>(n) - at);
        slot.replyLeft -= take;
        at += take;
      }
      if (slot.headerHave == PACKAGE_HEADER_SIZE && slot.replyLeft == 0) {
        slot.headerHave = 0;
        Answered(slot, now);
        if (slot.fd < 0 || slot.state != Slot::State::Reading) return;
      }
    }
  }
}

void AttackRun::Answered(Slot& slot, int64_t now) {
  ++m_tally[slot.job].answered;
  if (!Traits(slot).sweeps) {
    slot.state = Slot::State::Sending;
    slot.sent = 0;
    Write(slot, now);
    return;
  }
  // The seat is on record: its address is done, the slot goes on to its next one.
  close(slot.fd);
  slot.fd = -1;
  const std::vector<int>& mine = m_sweepAddresses[slot.job];
  slot.sweepPosition += kSweepSlots;
  if (slot.sweepPosition >= static_cast<int>(mine.size())) {
    slot.state = Slot::State::Done;
    return;
  }
  slot.address = mine[slot.sweepPosition];
  slot.state = Slot::State::Waiting;
  slot.since = now;
}

void AttackRun::Drop(Slot& slot, int64_t now, bool byServer) {
  ++(byServer ? m_tally[slot.job].closed : m_tally[slot.job].failed);
  if (slot.fd >= 0) close(slot.fd);
  slot.fd = -1;
  slot.interest = 0;
  slot.state = Slot::State::Waiting;
  slot.since = now + Traits(slot).reconnectAfterMs * 1000LL;
}

void AttackRun::Reconnect(Slot& slot, int64_t now) {
  close(slot.fd);
  slot.fd = -1;
  slot.interest = 0;
  slot.state = Slot::State::Waiting;
  slot.since = now;
  if (MayConnect(slot.job)) Connect(slot, now);
}

bool AttackRun::MayConnect(int job) {
  if (m_rate[job] <= 0) return true;
  if (m_tokens[job] < 1) return false;
  m_tokens[job] -= 1;
  return true;
}

void AttackRun::Housekeeping(int64_t now) {
  const double seconds = m_refilledAt > 0 ? (now - m_refilledAt) / 1e6 : 0;
  m_refilledAt = now;
  for (int job = 0; job < m_order.jobs; ++job)
    m_tokens[job] = std::min(m_tokens[job] + m_rate[job] * seconds, 1 + m_rate[job] * kBurstSeconds);
  // Begins where a rate last held a slot back, so that every slot gets its turn.
  const size_t count = m_slots.size(), first = m_firstSlot;
  bool heldBack = false;
  for (size_t n = 0; n < count; ++n) {
    const size_t at = (first + n) % count;
    Slot& slot = m_slots[at];
    if (slot.state == Slot::State::Waiting && slot.since <= now) {
      if (MayConnect(slot.job)) {
        Connect(slot, now);
      } else if (!heldBack) {
        heldBack = true;
        m_firstSlot = at;
      }
    }
    if (slot.state == Slot::State::Connecting && now - slot.since > kConnectLimitMicros) Drop(slot, now, false);
  }
}

bool AttackRun::SweepsDone() const {
  for (const Slot& slot : m_slots)
    if (slot.sweepPosition >= 0 && slot.state != Slot::State::Done) return false;
  return true;
}

bool AttackRun::Run() {
  std::vector<epoll_event> events(1024);
  // Only a sweep ends by itself; the bench hears of it once.
  bool toldFinished = std::none_of(m_order.job, m_order.job + m_order.jobs,
                                   [](const AttackJob& job) { return TraitsOf(job.kind).sweeps; });
  int64_t nextHousekeeping = 0;
  for (;;) {
    const int64_t now = MonotonicMicros();
    if (now >= nextHousekeeping) {
      Housekeeping(now);
      nextHousekeeping = now + kTickMs * 1000;
      if (!toldFinished && SweepsDone()) {
        ControlMessage finished;
        finished.type = ControlMessage::Type::Finished;
        toldFinished = send(m_control, &finished, sizeof finished, MSG_NOSIGNAL) > 0;
      }
    }
    const int ready = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), kTickMs);
    const int64_t at = MonotonicMicros();
    for (int e = 0; e < ready; ++e) {
      if (events[e].data.u64 == kControlKey) {
        ControlMessage message;
        return recv(m_control, &message, sizeof message, 0) == sizeof message &&
               message.type == ControlMessage::Type::Stop;
      }
      Slot& slot = m_slots[events[e].data.u64];
      if (slot.fd >= 0) OnEvents(slot, events[e].events, at);
    }
  }
}

void AttackRun::Report(ControlMessage& report) const {
  report.type = ControlMessage::Type::Report;
  report.jobs = m_order.jobs;
  std::copy_n(m_tally, kMostJobs, report.tally);
}

}  // namespace

void ServeAttackOrders(int control, int index, int workers, std::atomic<long>& connections) {
  for (;;) {
    ControlMessage order;
    if (recv(control, &order, sizeof order, 0) != sizeof order) return;
    if (order.type != ControlMessage::Type::Order) continue;
    order.jobs = std::clamp(order.jobs, 0, kMostJobs);
    ControlMessage report;
    {
      AttackRun run(order, control, index, workers, connections);
      if (!run.Run()) return;
      run.Report(report);
    }  // every connection closed before the bench hears of the end
    if (send(control, &report, sizeof report, MSG_NOSIGNAL) != sizeof report) return;
  }
}
