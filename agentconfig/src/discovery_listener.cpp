/*
 * Runs a thread that reads announcements from a UDP socket and reports changes in the server list.
 * Start opens and binds the socket on the caller's thread, then hands the socket, callback and
 * list to Run, which owns them until it ends. Run waits in poll for a datagram, the stop signal or
 * the next forgetting check, whichever comes first. The callback is called on the listener's
 * thread, so it must not call Stop, which joins that thread.
 */
#include "discovery_listener.h"

#include <merix/log.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace agentconfig {
namespace {

// A longer datagram is cut to this size, which is still far too long for an address, so it is
// dropped like other wrong bodies.
constexpr size_t kDatagramBytes = 260;
constexpr std::chrono::seconds kForgetCheckEvery{1};
constexpr std::chrono::minutes kDropLogEvery{1};
// Datagrams read in one go before the stop signal and the forgetting are looked at again.
constexpr int kReadBatch = 256;

// Dropped datagrams are logged once a minute with their count, not one line each.
class DropLog {
 public:
  // Logs a drop at once if the last line is a minute old and nothing is waiting; otherwise it only
  // counts. With drops at 0, 10 and 20 s, the first gets its own line and Flush reports 2 more at
  // about 60 s.
  void Dropped(DWORD sender, DiscoveredServers::Verdict verdict, DiscoveryClock::time_point now) {
    if (m_count == 0 && now - m_lastLine >= kDropLogEvery) {
      AfxLogWrite(AfxGetProgramLog(), L"CtolvaneconfigDlg::DiscoveryThread->drop datagram from %s: %s",
                  DottedAddress(sender).c_str(),
                  verdict == DiscoveredServers::Verdict::Full ? L"server list full" : L"not its own address");
      m_lastLine = now;
      return;
    }
    ++m_count;
    m_lastSender = sender;
  }
  void Flush(DiscoveryClock::time_point now) {
    if (m_count == 0 || now - m_lastLine < kDropLogEvery) return;
    AfxLogWrite(AfxGetProgramLog(), L"CtolvaneconfigDlg::DiscoveryThread->dropped %d more datagrams (last from %s)",
                m_count, DottedAddress(m_lastSender).c_str());
    m_count = 0;
    m_lastLine = now;
  }

 private:
  int m_count = 0;
  DWORD m_lastSender = 0;
  // Starts one interval in the past so that the first drop is logged at once.
  DiscoveryClock::time_point m_lastLine = DiscoveryClock::now() - kDropLogEvery;
};

}  // namespace

// Call it only while no listener thread is running: assigning to a joinable std::thread ends the
// program.
bool DiscoveryListener::Start(WORD port, Report report, DiscoveredServers servers) {
  const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
  m_thread = std::thread(
      [this, s, report = std::move(report), servers = std::move(servers)]() mutable { Run(s, report, servers); });
  return true;
}

// The signal wakes the poll in Run. The joinable test makes the call harmless before Start, after
// a failed Start or a second time, as when the destructor follows an explicit Stop.
void DiscoveryListener::Stop() {
  m_stop.Raise();
  if (m_thread.joinable()) m_thread.join();
}

void DiscoveryListener::Run(int s, const Report& report, DiscoveredServers& servers) {
  DropLog drops;
  auto nextForget = DiscoveryClock::now() + kForgetCheckEvery;
  for (;;) {
    // Clamped to 0 below, because poll takes a negative timeout as waiting without end.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextForget - DiscoveryClock::now());
    pollfd p[2] = {{s, POLLIN, 0}, {m_stop.Fd(), POLLIN, 0}};
    const int ready = poll(p, 2, static_cast<int>(std::max<long long>(0, left.count())));
    if (ready < 0 && errno != EINTR) break;
    if (p[1].revents) break;
    for (int i = 0; i < kReadBatch && (p[0].revents & POLLIN); ++i) {
      char body[kDatagramBytes];
      sockaddr_in from{};
      socklen_t size = sizeof from;
      const ssize_t n = recvfrom(s, body, sizeof body, 0, reinterpret_cast<sockaddr*>(&from), &size);
      // The socket doesn't block, so an emptied queue ends the batch here. An empty datagram gives
      // n = 0 and goes on to Heard, which refuses it.
      if (n < 0) break;
      const auto now = DiscoveryClock::now();
      const auto verdict = servers.Heard(from.sin_addr.s_addr, body, static_cast<size_t>(n), now);
      if (verdict == DiscoveredServers::Verdict::Listed)
        report(DottedAddress(from.sin_addr.s_addr), true);
      else if (verdict != DiscoveredServers::Verdict::Known)
        drops.Dropped(from.sin_addr.s_addr, verdict, now);
    }
    const auto now = DiscoveryClock::now();
    if (now < nextForget) continue;
    for (DWORD gone : servers.Forget(now)) report(DottedAddress(gone), false);
    drops.Flush(now);
    nextForget = now + kForgetCheckEvery;
  }
  close(s);
}

}  // namespace agentconfig
