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

// The sockets (by inode, never used twice while the system runs) still sending their first packet
// to the port.
std::set<std::string> AttemptsPendingTo(WORD port) {
  constexpr const char* kSynSent = "02";
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::set<std::string> pending;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, resent, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> resent >> uid >> timeout >> inode;
    const size_t colon = remote.find(':');
    if (state == kSynSent && colon != std::string::npos && std::stoul(remote.substr(colon + 1), nullptr, 16) == port)
      pending.insert(inode);
  }
  return pending;
}

int AttemptsPending(WORD port) { return static_cast<int>(AttemptsPendingTo(port).size()); }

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
  // The system writes its table a piece at a time while sockets come and go, so one look may hold
  // an attempt closed during it beside the one started after, and may miss one: attempts in two
  // looks in a row were under way together, and one in the first and the last was so throughout.
  std::set<std::string> seen, firsts, previous;
  int mostAtOnce = 0;
  while (static_cast<int>(seen.size()) < distinct && std::chrono::steady_clock::now() < until) {
    const std::set<std::string> now = AttemptsPendingTo(m_port);
    mostAtOnce = std::max(mostAtOnce, static_cast<int>(std::ranges::count_if(now, [&](const std::string& attempt) {
                            return previous.contains(attempt);
                          })));
    if (seen.empty()) firsts = now;  // one of them is the first: the look may come late
    seen.insert(now.begin(), now.end());
    previous = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::set<std::string> last = AttemptsPendingTo(m_port);
  last.insert(previous.begin(), previous.end());
  const bool firstStayed =
      std::ranges::any_of(firsts, [&](const std::string& attempt) { return last.contains(attempt); });
  return {static_cast<int>(seen.size()), mostAtOnce, firstStayed};
}

void BlackHolePort::Open() {
  const int taken = accept(m_listener, nullptr, nullptr);
  if (taken >= 0) close(taken);
}

}  // namespace loopback
