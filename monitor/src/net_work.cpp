#include <monitor/net_work.h>

#include <merix/log.h>
#include <merix/package_header.h>
#include <monitor/udp_listen_socket.h>
#include <net/protocol/voice_commands.h>
#include <win/error.h>
#include <win/sync.h>
#include <win/thread.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

namespace {

constexpr int kListenWaitMs = 5000;
// A whole room calling at once arrives as one burst of pushes; the system's default buffer (about
// 200 datagrams) would drop the tail of it. The system caps the size at its maximum.
constexpr int kPushBufferBytes = 4 << 20;

}  // namespace

bool IsConsolePush(const BYTE* data, DWORD received) {
  if (received < PACKAGE_HEADER_SIZE) return false;
  PackageHeader header;
  std::memcpy(&header, data, sizeof header);
  if (header.length != received || header.magic != PACKAGE_MAGIC) return false;
  return header.command == CMD_CALLADMIN || header.command == CMD_SENDMSG2MONITOR ||
         header.command == CMD_QUERY_OFFLINE_CLIENTS;
}

bool IsPushSource(const std::vector<DWORD>& sources, DWORD senderIpv4) {
  return std::find(sources.begin(), sources.end(), senderIpv4) != sources.end();
}

CNetWork::~CNetWork() { CNetWork::Stop(); }

CNetWork& CNetWork::Instance() {
  static CNetWork link;
  return link;
}

bool CNetWork::Start(const std::wstring& host, WORD port, WORD listenPort) {
  SetHost(host);
  if (!OpenEvents(port)) return false;
  if (!m_hRecvThread && m_socket < 0) {
    // The socket is bound here so that the port is known, and taken, once Start returns. Without
    // it the console hears no pushes, but its requests still go out.
    m_pushSources = SocketEx::ParseIpList(host.c_str());
    m_socket = BindUdpListener(listenPort, kPushBufferBytes);
    if (m_socket < 0 || pipe2(m_wakePipe, O_CLOEXEC) != 0) {
      AfxLogWrite(AfxGetProgramLog(), L"CNetWork OnRunRecvThread error.<error:%d>", errno);
      if (m_socket >= 0) close(m_socket);
      m_socket = -1;
    } else {
      m_listenPort = BoundUdpPort(m_socket);
      m_hRecvThread = CreateThread(nullptr, 0, &CNetWork::OnRunRecvThread, this, 0, nullptr);
      if (!m_hRecvThread) {
        AfxLogWrite(AfxGetProgramLog(), L"CNetWork::Start->::_beginthreadex() fail.err_code=%d.", GetLastError());
        return false;
      }
    }
  }
  return StartWorker();
}

DWORD CNetWork::OnRunRecvThread(LPVOID self) { return static_cast<CNetWork*>(self)->RunListener(); }

DWORD CNetWork::RunListener() {
  auto buffer = std::make_unique<BYTE[]>(PACKAGE_BUFFER_SIZE + 1);
  pollfd waits[] = {{m_socket, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
  for (;;) {
    const int ready = poll(waits, 2, kListenWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || waits[1].revents || WaitForSingleObject(m_hStopEvent, 0) != WAIT_TIMEOUT) break;
    if (!(waits[0].revents & POLLIN)) continue;
    try {
      sockaddr_in sender{};
      socklen_t senderSize = sizeof sender;
      const ssize_t received =
          recvfrom(m_socket, buffer.get(), PACKAGE_BUFFER_SIZE, 0, reinterpret_cast<sockaddr*>(&sender), &senderSize);
      if (received <= 0 || !IsConsolePush(buffer.get(), static_cast<DWORD>(received))) continue;
      // Anyone on the network can send to this port: only the server we logged on to may push.
      if (!IsPushSource(m_pushSources, sender.sin_addr.s_addr)) continue;
      buffer[received] = 0;
      auto copy = std::make_unique<BYTE[]>(received);
      std::memcpy(copy.get(), buffer.get(), received);
      if (m_pCallback) m_pCallback(m_pUserData, std::move(copy), static_cast<DWORD>(received));
    } catch (const std::exception&) {
      AfxLogWrite(AfxGetProgramLog(), L"Udp Thread Process Error.");
    }
  }
  AfxLogWrite(AfxGetProgramLog(), L"Udp Thread Process quit.");
  return 0;
}

void CNetWork::Stop() {
  if (m_hStopEvent) SetEvent(m_hStopEvent);
  if (m_hRecvThread) {
    const char wake = 1;
    [[maybe_unused]] const ssize_t written = write(m_wakePipe[1], &wake, 1);
    WaitForSingleObject(m_hRecvThread, INFINITE);
    CloseHandle(m_hRecvThread);
    m_hRecvThread = nullptr;
  }
  for (int* fd : {&m_socket, &m_wakePipe[0], &m_wakePipe[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  NetLink::Stop();
}
