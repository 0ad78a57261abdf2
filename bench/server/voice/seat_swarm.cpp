/*
 * Plays many seats against one server, each on a TCP connection from its own loopback address, and
 * times the answers. RunSwarm drives it: Connect opens the seats, Run deals them out to threads,
 * and each thread sends hellos, queries and admin calls on schedule while it reads replies through
 * epoll. Replies are matched to requests purely by their order on the connection. The threads
 * share only the atomic counters, the call ledger and the sample store, to which each adds its
 * round trips once, at its end.
 */
#include "seat_swarm.h"

#include <merix/package_header.h>
#include <net/package.h>
#include <net/protocol/voice_commands.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

namespace {

std::vector<BYTE> textPackage(DWORD command, const std::string& text) {
  std::vector<BYTE> bytes(PACKAGE_HEADER_SIZE + 5 + text.size());
  package p;
  p.Init(bytes.data(), static_cast<DWORD>(bytes.size()), command, 0);
  if (!text.empty() || command == CMD_CLIENT_HELLO) p.WriteStrN(text.data(), static_cast<DWORD>(text.size()));
  bytes.resize(p.Length());
  return bytes;
}

}  // namespace

std::string SeatAddress(int seat) {
  return "127.0." + std::to_string(10 + seat / 250) + "." + std::to_string(1 + seat % 250);
}

// During Run a seat belongs to one thread, so its buffers and its queue need no lock.
struct SeatSwarm::Seat {
  int fd = -1;
  int64_t nextHello = 0;
  std::vector<BYTE> hello;
  std::vector<BYTE> inbox;
  std::deque<std::pair<int64_t, bool>> waiting;  // send time, counts as a round trip
};

SeatSwarm::SeatSwarm(const SwarmConfig& config, LatencySamples& roundTrips, CallLedger& calls)
    : m_config(config), m_roundTrips(roundTrips), m_calls(calls) {}

SeatSwarm::~SeatSwarm() {
  for (const auto& seat : m_seats)
    if (seat->fd >= 0) close(seat->fd);
}

int SeatSwarm::Connect() {
  int up = 0;
  for (int i = 0; i < m_config.seats; ++i) {
    auto seat = std::make_unique<Seat>();
    seat->fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{}, server{};
    source.sin_family = server.sin_family = AF_INET;
    source.sin_addr.s_addr = inet_addr(SeatAddress(i).c_str());
    server.sin_addr.s_addr = inet_addr("127.0.0.1");
    server.sin_port = htons(m_config.port);
    const int on = 1;
    setsockopt(seat->fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The source port stays 0, so the kernel picks one; only the address tells the seats apart.
    if (bind(seat->fd, reinterpret_cast<sockaddr*>(&source), sizeof source) == 0 &&
        connect(seat->fd, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0)
      ++up;
    seat->hello = textPackage(CMD_CLIENT_HELLO, "PC-" + std::to_string(i));
    m_seats.push_back(std::move(seat));
  }
  return up;
}

void SeatSwarm::Run(int64_t measureFrom, int64_t until) {
  // Spread the seats evenly over one interval.
  const int64_t start = MonotonicMicros();
  // With 1000 seats and an interval of 5000 ms, seat 1 starts 5 ms after seat 0 and seat 500 after
  // 2.5 s. The cast comes first so that the product is worked out in 64 bits.
  for (size_t i = 0; i < m_seats.size(); ++i)
    m_seats[i]->nextHello = start + static_cast<int64_t>(i) * m_config.helloIntervalMs * 1000 / m_config.seats;
  std::vector<std::thread> threads;
  for (int share = 0; share < m_config.threads; ++share)
    threads.emplace_back([this, share, measureFrom, until] { runShare(share, measureFrom, until); });
  for (std::thread& thread : threads) thread.join();
}

void SeatSwarm::runShare(int share, int64_t measureFrom, int64_t until) {
  const int epoll = epoll_create1(0);
  std::vector<Seat*> mine;
  // Steps by the thread count: of 4 threads, share 1 takes seats 1, 5, 9 and so on, and no seat
  // falls to two threads.
  for (size_t i = share; i < m_seats.size(); i += m_config.threads) {
    Seat* seat = m_seats[i].get();
    mine.push_back(seat);
    epoll_event interest{EPOLLIN, {.ptr = seat}};
    epoll_ctl(epoll, EPOLL_CTL_ADD, seat->fd, &interest);
  }
  const std::vector<BYTE> settings = textPackage(CMD_QUERY_CLIENTSET, "");
  // Each thread makes its part of the calls: 10 a second over 4 threads is one every 400000
  // microseconds in each.
  const int64_t callEvery =
      m_config.callsPerSecond > 0 ? 1000000LL * m_config.threads / m_config.callsPerSecond : INT64_MAX;
  int64_t nextCall = MonotonicMicros() + callEvery;
  size_t nextCaller = 0;
  std::vector<int64_t> samples;
  std::vector<epoll_event> events(256);
  BYTE buffer[65536];

  auto send = [this](Seat* seat, const std::vector<BYTE>& bytes, bool measured) {
    // The time is taken before the write, so a round trip includes what the send itself costs.
    seat->waiting.emplace_back(MonotonicMicros(), measured);
    if (::send(seat->fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()))
      m_sent.fetch_add(1);
  };

  for (int64_t now = MonotonicMicros(); now < until; now = MonotonicMicros()) {
    for (Seat* seat : mine) {
      if (seat->nextHello > now) continue;
      send(seat, seat->hello, true);
      send(seat, settings, true);
      // Counted from the time it was due, not from now, so a late pass does not shift the seat's
      // later hellos.
      seat->nextHello += m_config.helloIntervalMs * 1000LL;
    }
    if (now >= nextCall && !mine.empty()) {
      // The ledger's id travels in the call's text; a negative id means no call is sent this time.
      const long id = m_calls.Record(MonotonicMicros());
      if (id >= 0)
        send(mine[nextCaller++ % mine.size()],
             textPackage(CMD_CALLADMIN, "{\"host_name\":\"PC\",\"txt\":\"c" + std::to_string(id) + "\"}"), false);
      nextCall += callEvery;
    }
    // The 1 ms limit brings the loop back to the hellos and calls that fall due while no reply
    // arrives.
    const int ready = epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 1);
    for (int e = 0; e < ready; ++e) {
      Seat* seat = static_cast<Seat*>(events[e].data.ptr);
      const ssize_t n = recv(seat->fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) continue;
      const int64_t arrived = MonotonicMicros();
      seat->inbox.insert(seat->inbox.end(), buffer, buffer + n);
      size_t used = 0;
      // TCP may split or join packages, so whole ones are taken and the rest stays in the inbox:
      // of 100 bytes holding packages of 40, two are used and 20 wait for the next read. A length
      // below the header's size stops the loop, which could otherwise stand still at 0.
      while (seat->inbox.size() - used >= PACKAGE_HEADER_SIZE) {
        const DWORD length = PackageLength(seat->inbox.data() + used);
        if (length < PACKAGE_HEADER_SIZE || seat->inbox.size() - used < length) break;
        used += length;
        // A package that no request waits for is stepped over without being counted.
        if (seat->waiting.empty()) continue;
        const auto [sentAt, measured] = seat->waiting.front();
        seat->waiting.pop_front();
        m_answered.fetch_add(1);
        // Requests from the warm-up and admin calls count as answered but give no sample.
        if (measured && sentAt >= measureFrom) samples.push_back(arrived - sentAt);
      }
      seat->inbox.erase(seat->inbox.begin(), seat->inbox.begin() + static_cast<long>(used));
    }
  }
  close(epoll);
  m_roundTrips.Append(samples);
}

SwarmRun RunSwarm(const SwarmConfig& config, int seconds, LatencySamples& roundTrips, CallLedger& calls,
                  const std::function<double()>& serverCpuSeconds) {
  SwarmRun run;
  SeatSwarm seats(config, roundTrips, calls);
  run.connected = seats.Connect();
  // Measuring starts one hello interval from now, while the load starts at once, so the first
  // round of hellos serves as warm-up and stays out of the CPU figure too.
  const int64_t start = MonotonicMicros() + config.helloIntervalMs * 1000LL;
  std::thread load([&] { seats.Run(start, start + seconds * 1000000LL); });
  std::this_thread::sleep_until(std::chrono::steady_clock::now() +
                                std::chrono::microseconds(start - MonotonicMicros()));
  const double cpuBefore = serverCpuSeconds();
  load.join();
  run.seconds = (MonotonicMicros() - start) / 1e6;
  // Percent of one CPU: 5 CPU seconds over 10 s give 50, and a server busy on several CPUs can
  // pass 100.
  run.serverCpu = (serverCpuSeconds() - cpuBefore) / run.seconds * 100;
  run.sent = seats.Sent();
  run.answered = seats.Answered();
  return run;
}

SwarmOptions ParseSwarmOptions(int argc, char** argv, SwarmOptions options) {
  // Names it does not know are passed over with their value, and a last name without a value is
  // ignored; fields not named keep what the caller passed in.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const int value = std::atoi(argv[i + 1]);
    if (name == "--seats")
      options.swarm.seats = value;
    else if (name == "--seconds")
      options.seconds = value;
    else if (name == "--threads")
      options.swarm.threads = value;
    else if (name == "--calls")
      options.swarm.callsPerSecond = value;
  }
  return options;
}
