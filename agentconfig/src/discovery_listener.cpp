#include "discovery_listener.h"

#include <merix/log.h>
#include <win/unicode.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <string>

namespace agentconfig {
namespace {

constexpr size_t kDatagramBytes = 260;

}  // namespace

std::wstring AnnouncedAddress(const char* body, size_t length) {
  std::string text(body, length);
  if (!text.empty() && text.back() == '\0') text.pop_back();
  if (text.empty() || text.size() > 15) return L"";
  for (char c : text)
    if (c != '.' && (c < '0' || c > '9')) return L"";
  in_addr parsed{};
  if (inet_pton(AF_INET, text.c_str(), &parsed) != 1) return L"";
  char canonical[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &parsed, canonical, sizeof canonical);
  return text == canonical ? Utf8ToWide(text) : L"";
}

bool DiscoveryListener::Start(WORD port, Report report, int restMs) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  const int on = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(port);
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    close(s);
    return false;
  }
  m_thread = std::thread([this, s, report = std::move(report), restMs] { Run(s, report, restMs); });
  return true;
}

void DiscoveryListener::Stop() {
  m_stop.Raise();
  if (m_thread.joinable()) m_thread.join();
}

void DiscoveryListener::Run(int s, Report report, int restMs) {
  while (WaitReadable(s, m_stop, -1)) {
    char body[kDatagramBytes];
    sockaddr_in from{};
    socklen_t size = sizeof from;
    const ssize_t n = recvfrom(s, body, sizeof body, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (n < 0) continue;
    const std::wstring address = AnnouncedAddress(body, static_cast<size_t>(n));
    if (address.empty()) {
      char sender[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
      AfxLogWrite(AfxGetProgramLog(), L"CtolvaneconfigDlg::DiscoveryThread->drop datagram from %S(len=%d)", sender,
                  static_cast<int>(n));
      continue;
    }
    report(address);
    pollfd rest{m_stop.Fd(), POLLIN, 0};
    if (poll(&rest, 1, restMs) != 0) break;
  }
  close(s);
}

}  // namespace agentconfig
