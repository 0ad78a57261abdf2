#include <net/testing/black_hole_port.h>

#include <net/testing/sockets.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace loopback {

namespace {

// The local ends (address:port, as the kernel's TCP table writes them) of the sockets still
// sending their first packet to the port.
std::set<std::string> AttemptsPendingFrom(WORD port) {
  constexpr const char* kSynSent = "02";
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::set<std::string> pending;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const size_t colon = remote.find(':');
    if (state == kSynSent && colon != std::string::npos && std::stoul(remote.substr(colon + 1), nullptr, 16) == port)
      pending.insert(local);
  }
  return pending;
}

int AttemptsPending(WORD port) { return static_cast<int>(AttemptsPendingFrom(port).size()); }

}  // namespace

BlackHolePort::BlackHolePort(const char* ip)
    : m_listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)),
      m_filler(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  const sockaddr_in any = Address(ip, 0);
  bind(m_listener, reinterpret_cast<const sockaddr*>(&any), sizeof any);
  listen(m_listener, 0);  // room for one link that is never accepted
  m_port = BoundPort(m_listener);
  const sockaddr_in at = Address(ip, m_port);
  connect(m_filler, reinterpret_cast<const sockaddr*>(&at), sizeof at);
}

BlackHolePort::~BlackHolePort() {
  close(m_filler);
  close(m_listener);
}

bool BlackHolePort::WaitForAttempts(int count, std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (AttemptsPending(m_port) < count) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int BlackHolePort::Attempts() const { return AttemptsPending(m_port); }

BlackHolePort::AttemptsSeen BlackHolePort::WatchAttempts(int distinct, std::chrono::milliseconds limit) const {
  const auto until = std::chrono::steady_clock::now() + limit;
  std::set<std::string> seen;
  // Those of the first look that found any, one of which is the first: the look may come late.
  std::set<std::string> firsts;
  int mostAtOnce = 0;
  while (static_cast<int>(seen.size()) < distinct && std::chrono::steady_clock::now() < until) {
    const std::set<std::string> now = AttemptsPendingFrom(m_port);
    mostAtOnce = std::max(mostAtOnce, static_cast<int>(now.size()));
    if (seen.empty()) firsts = now;
    std::erase_if(firsts, [&](const std::string& attempt) { return !now.contains(attempt); });
    seen.insert(now.begin(), now.end());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return {static_cast<int>(seen.size()), mostAtOnce, !firsts.empty()};
}

void BlackHolePort::Open() {
  const int taken = accept(m_listener, nullptr, nullptr);
  if (taken >= 0) close(taken);
}

}  // namespace loopback
