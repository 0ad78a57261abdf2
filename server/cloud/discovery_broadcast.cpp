#include <server/cloud/discovery_broadcast.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <server/cloud/cloud_log.h>

namespace merix {

namespace {

bool IsLoopback(DWORD ipv4) { return (ntohl(ipv4) >> 24) == 127; }

}  // namespace

DiscoveryBroadcast::DiscoveryBroadcast(WORD port, const std::string& serverAddress)
    : m_port(port), m_destination(Destination(serverAddress)), m_text(AnnouncedText(serverAddress)) {}

DiscoveryBroadcast::~DiscoveryBroadcast() {
  if (m_socket >= 0) ::close(m_socket);
}

bool DiscoveryBroadcast::Open() {
  m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (m_socket < 0) {
    CloudLog(L"CCloudSev::OnRunThread->socket fail!err=%d", errno);
    return false;
  }
  // Without SO_BROADCAST the system refuses a send to a broadcast address.
  int on = 1;
  ::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
  // Listeners take an announcement only from the address it names.
  sockaddr_in self{};
  self.sin_family = AF_INET;
  // A text that is no dotted IPv4 address skips the bind, and a failed bind is only logged, so
  // Open still returns true. The port stays 0: the system picks one.
  if (::inet_pton(AF_INET, m_text.c_str(), &self.sin_addr) == 1 &&
      ::bind(m_socket, reinterpret_cast<sockaddr*>(&self), sizeof(self)) != 0)
    CloudLog(L"CCloudSev::OnRunThread->bind %S fail!err=%d", m_text.c_str(), errno);
  return true;
}

bool DiscoveryBroadcast::Send() {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(m_port);
  to.sin_addr.s_addr = m_destination;
  ssize_t sent =
      ::sendto(m_socket, m_text.data(), m_text.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  if (sent < 0) {
    // Only the first failure in a row is logged; a send that works arms the log again.
    if (!m_failureLogged) CloudLog(L"CCloudSev::OnRunThread->sendto fail!err=%d", errno);
    m_failureLogged = true;
    return false;
  }
  m_failureLogged = false;
  return true;
}

std::string DiscoveryBroadcast::HostAddressText(const std::string& fallback) {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return fallback;
  std::string text = fallback;
  for (ifaddrs* item = list; item; item = item->ifa_next) {
    // An interface without an address has a null ifa_addr. The first IPv4 address outside loopback
    // wins; with none, the fallback stays.
    if (!item->ifa_addr || item->ifa_addr->sa_family != AF_INET) continue;
    in_addr address = reinterpret_cast<sockaddr_in*>(item->ifa_addr)->sin_addr;
    if (IsLoopback(address.s_addr)) continue;
    char buffer[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, buffer, sizeof(buffer));
    text = buffer;
    break;
  }
  ::freeifaddrs(list);
  return text;
}

std::string DiscoveryBroadcast::AnnouncedText(const std::string& serverAddress) {
  return IsLoopback(Destination(serverAddress)) ? "127.0.0.1" : HostAddressText(serverAddress);
}

DWORD DiscoveryBroadcast::Destination(const std::string& serverAddress) {
  in_addr server{};
  if (::inet_pton(AF_INET, serverAddress.c_str(), &server) == 1 && IsLoopback(server.s_addr))
    return htonl(0x7FFFFFFF);  // 127.255.255.255
  return htonl(INADDR_BROADCAST);
}

}  // namespace merix
