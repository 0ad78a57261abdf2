#include <net/testing/black_hole_port.h>

#include <net/testing/sockets.h>

#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace loopback {

namespace {

// The sockets of the kernel's TCP table still sending their first packet to the port.
int AttemptsPending(WORD port) {
  constexpr const char* kSynSent = "02";
  std::ifstream table("/proc/net/tcp");
  std::string line;
  int pending = 0;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const size_t colon = remote.find(':');
    if (state == kSynSent && colon != std::string::npos && std::stoul(remote.substr(colon + 1), nullptr, 16) == port)
      ++pending;
  }
  return pending;
}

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

void BlackHolePort::Open() {
  const int taken = accept(m_listener, nullptr, nullptr);
  if (taken >= 0) close(taken);
}

}  // namespace loopback
