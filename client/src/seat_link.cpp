/*
 * Runs one TCP link shared by the sending threads and one receive thread. Send queues bytes in
 * m_unsent and writes at once what the socket takes; the receive thread, woken through an eventfd,
 * polls, writes the rest, passes whole packages to the callback and gives the link up when an
 * answer is overdue. Each pass holds its own shared_ptr to the connection, so another thread may
 * close or replace it meanwhile; steps that act on shared state compare that pointer with
 * m_connection first.
 */
#include "seat_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <merix/log.h>
#include <merix/text.h>
#include <net/socket_ex.h>

namespace merix {

// The descriptor closes with the last shared_ptr, so its number cannot be reused while a thread
// still polls or reads it.
struct SocketEx::Connection {
  explicit Connection(SOCKET s) : fd(static_cast<int>(s)) {}
  ~Connection() { close(fd); }
  const int fd;  // a descriptor, whatever the width of SOCKET
};

namespace {

// How often the receive thread looks whether a held first package has been acknowledged: the
// acknowledgement comes with no event of its own.
constexpr int kOpeningLookMs = 2;

std::wstring PeerText(SOCKET s) {
  sockaddr_in peer{};
  socklen_t size = sizeof(peer);
  if (getpeername(s, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return std::wstring();
  wchar_t text[32] = {};
  AfxIpToText(peer.sin_addr.s_addr, text, 32);
  return text;
}

}  // namespace

SocketEx::SocketEx(Connector connector, std::chrono::milliseconds answerLimit)
    : m_connector(connector ? std::move(connector) : Connector([](const wchar_t* list, WORD port, int cancelFd) {
        return ::SocketEx::Connect(list, port, 0, cancelFd);
      })),
      m_answerLimit(answerLimit),
      m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SocketEx::~SocketEx() {
  // The thread ends first, because it uses both the connection and the wake descriptor.
  StopLoopRecv();
  Close();
  if (m_wakeFd >= 0) close(m_wakeFd);
}

int SocketEx::ConnectServer(const wchar_t* addressList, WORD port) {
  if (IsOpen()) return 0;
  if (m_connectStop.Raised()) return SEAT_LINK_CONNECT_FAILED;
  // The attempt may take seconds per address: no lock is held meanwhile.
  const SOCKET s = m_connector(addressList, port, m_connectStop.Fd());
  if (s == INVALID_SOCKET) return SEAT_LINK_CONNECT_FAILED;
  auto connection = std::make_shared<Connection>(s);
  {
    AutoLock lock(m_lock);
    if (m_connection) return 0;  // another thread connected meanwhile; ours closes here
    m_connection = connection;
    m_peer = PeerText(s);
    ForgetTraffic();
  }
  // The receive thread may be in a poll that does not include the new descriptor.
  Wake();
  return 0;
}

bool SocketEx::Send(const void* data, DWORD length) {
  if (length == 0) return true;
  std::shared_ptr<Connection> broken;
  bool waiting = false;
  bool asking = false;
  {
    AutoLock lock(m_lock);  // one whole package at a time on the wire
    if (!m_connection) return false;
    // Only the oldest unanswered send sets the clock; later ones must not push the deadline back.
    if (!m_askedAt) {
      m_askedAt = Clock::now();
      asking = true;  // the receive thread starts the answer's clock
    }
    // On a new connection a first package of 50 bytes puts the end at 0 + 0 + 50 = 50. A second
    // one of 30 bytes is queued behind it, and WriteUnsent stops at 50 until the first is
    // acknowledged.
    if (!m_opened && !m_openingEnd) m_openingEnd = m_written + m_unsent.size() + length;
    const auto* bytes = static_cast<const BYTE*>(data);
    m_unsent.insert(m_unsent.end(), bytes, bytes + length);
    if (!WriteUnsent()) {
      // Close must be called without the lock, so the failed connection is only remembered here.
      broken = m_connection;
    } else if (m_unsent.size() > SEAT_LINK_MAX_UNSENT) {
      AfxLogWrite(AfxGetProgramLog(), L"SocketEx::Send->the service reads nothing, link given up.(unsent=%u)",
                  static_cast<unsigned>(m_unsent.size()));
      broken = m_connection;
    }
    waiting = !m_unsent.empty();
  }
  if (!broken) {
    if (waiting || asking) Wake();  // the receive thread writes the rest when the socket takes it
    return true;
  }
  CloseIfCurrent(broken);
  return false;
}

bool SocketEx::WriteUnsent() {
  // The whole first package is in the kernel at this point. TIOCOUTQ counts what the peer has not
  // acknowledged yet, and zero lifts the limit for good on this connection.
  if (m_openingEnd && m_written == *m_openingEnd) {
    int notAcknowledged = 0;
    if (ioctl(m_connection->fd, TIOCOUTQ, &notAcknowledged) != 0) return false;
    if (notAcknowledged == 0) {
      m_opened = true;
      m_openingEnd.reset();
    }
  }
  const size_t writable = m_openingEnd ? std::min<size_t>(m_unsent.size(), *m_openingEnd - m_written) : m_unsent.size();
  size_t sent = 0;
  while (sent < writable) {
    const ssize_t n = send(m_connection->fd, m_unsent.data() + sent, writable - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A full socket buffer is no failure: the bytes left stay in m_unsent for a later pass.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return false;
  }
  m_unsent.erase(m_unsent.begin(), m_unsent.begin() + static_cast<std::ptrdiff_t>(sent));
  m_written += sent;
  return true;
}

void SocketEx::ForgetTraffic() {
  m_unsent.clear();
  m_answered = false;
  m_askedAt.reset();
  m_written = 0;
  m_opened = false;
  m_openingEnd.reset();
}

bool SocketEx::WaitsForOpening() const { return m_openingEnd && m_written == *m_openingEnd && !m_unsent.empty(); }

size_t SocketEx::UnsentBytes() {
  AutoLock lock(m_lock);
  return m_unsent.size();
}

void SocketEx::Close() {
  std::shared_ptr<Connection> closing;
  {
    AutoLock lock(m_lock);
    // Swapping under the lock gives the connection to one closer; a second one finds null and
    // shuts nothing down.
    closing.swap(m_connection);
    m_peer.clear();
    ForgetTraffic();
  }
  // The receive thread may still hold it: the shutdown wakes it, the last holder closes it.
  if (closing) shutdown(closing->fd, SHUT_RDWR);
  Wake();
}

void SocketEx::CloseIfCurrent(const std::shared_ptr<Connection>& connection) {
  {
    AutoLock lock(m_lock);
    if (m_connection != connection) return;
  }
  Close();
}

bool SocketEx::IsOpen() {
  AutoLock lock(m_lock);
  return m_connection != nullptr;
}

bool SocketEx::IsAnswered() {
  AutoLock lock(m_lock);
  return m_connection && m_answered;
}

std::wstring SocketEx::PeerAddress() {
  AutoLock lock(m_lock);
  return m_peer;
}

void SocketEx::SetRecvCallback(RecvCallback callback, void* user) {
  {
    AutoLock lock(m_lock);
    m_callback = callback;
    m_user = user;
  }
  Wake();
}

bool SocketEx::StartLoopRecv() {
  AutoLock lock(m_lock);
  if (m_started) return true;
  if (m_wakeFd < 0) {
    AfxLogWrite(AfxGetProgramLog(), L"SocketEx::StartLoopRecv faild.file:%S:%d", __FILE__, errno);
    return false;
  }
  m_started = true;
  m_stopping = false;
  return Start();
}

void SocketEx::StopLoopRecv() {
  // Raised before the wake, so that the thread finds it set when it leaves poll.
  m_stopping = true;
  Wake();
  Stop();  // waits without the lock: the receive thread takes it on every pass
}

void SocketEx::Wake() {
  if (m_wakeFd < 0) return;
  // An eventfd adds its writes up and one read takes them all, so several wakes may cost a single
  // pass.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = write(m_wakeFd, &one, sizeof(one));
}

DWORD SocketEx::OnRunThread() {
  std::shared_ptr<Connection> current;
  while (!m_stopping) {
    std::shared_ptr<Connection> connection;
    RecvCallback callback;
    void* user;
    bool unsent;
    bool opening;
    std::optional<Clock::time_point> askedAt;
    {
      AutoLock lock(m_lock);
      connection = m_connection;
      callback = m_callback;
      user = m_user;
      opening = WaitsForOpening();
      // POLLOUT is not asked for while the first package is unacknowledged: the socket usually has
      // room, so poll would return at once, over and over, with nothing allowed to be written.
      unsent = !m_unsent.empty() && !opening;
      askedAt = m_askedAt;
    }
    if (connection != current) {
      m_framer.Reset();  // bytes of an ended connection never join a new one
      // Until this line the old object is kept alive, so a new connection cannot get its address
      // and pass for it in the comparison above.
      current = connection;
    }
    // Only a link that is read is judged by its answers.
    const bool judged = connection && callback;
    const std::optional<Clock::time_point> due = judged ? Due(askedAt) : std::nullopt;
    int timeoutMs = -1;
    if (due) {
      // Rounded up, so that 0.4 ms left waits 1 ms instead of spinning with zero timeouts until
      // the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
      timeoutMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
    }
    if (opening && (timeoutMs < 0 || timeoutMs > kOpeningLookMs)) timeoutMs = kOpeningLookMs;
    const short events = static_cast<short>((callback ? POLLIN : 0) | (unsent ? POLLOUT : 0));
    // poll skips a negative descriptor. Without that, an ended socket would report POLLHUP even
    // with no events asked for, and the loop would spin.
    pollfd waits[2] = {{m_wakeFd, POLLIN, 0}, {connection && events ? connection->fd : -1, events, 0}};
    if (poll(waits, 2, timeoutMs) < 0) continue;
    if (waits[0].revents & POLLIN) {
      uint64_t drained;
      [[maybe_unused]] const ssize_t n = read(m_wakeFd, &drained, sizeof(drained));
    }
    const short got = waits[1].revents;
    bool fine = true;
    // With an opening pending there is no event to wait for, so each pass asks for the
    // acknowledgement again.
    if ((got && unsent) || opening) fine = WriteUnsentOf(connection);
    // Errors and hangups arrive without being asked for; recv then tells remaining data from the
    // end of the link.
    if (fine && (got & ~POLLOUT) && callback) fine = Receive(connection, callback, user);
    // Judged after reading, so an answer taken in on this pass still counts.
    if (fine && judged) fine = !Overdue(connection);
    if (!fine) {
      m_framer.Reset();
      CloseIfCurrent(connection);
    }
  }
  return 0;
}

bool SocketEx::WriteUnsentOf(const std::shared_ptr<Connection>& connection) {
  AutoLock lock(m_lock);
  // An outdated connection counts as fine: m_unsent no longer holds its bytes.
  return m_connection != connection || WriteUnsent();
}

bool SocketEx::Receive(const std::shared_ptr<Connection>& connection, RecvCallback callback, void* user) {
  // The room must not be empty, since recv into zero bytes returns 0, which below means the link
  // has ended.
  const std::span<BYTE> room = m_framer.Room();
  const ssize_t n = recv(connection->fd, room.data(), room.size(), MSG_DONTWAIT);
  if (n < 0) return errno == EINTR || errno == EAGAIN;
  if (n == 0) return false;  // the service ended the link: reconnect instead of waiting for a send to fail
  const bool wasHeld = m_framer.Held() > 0;
  bool cut = false;
  const bool framed = m_framer.Received(static_cast<size_t>(n), [&](BYTE* copy, DWORD length) {
    if (!cut) NoteAnswer(connection);  // before the callback: whoever it wakes sees the link answered
    cut = true;
    callback(user, copy, length);
    // After a stop request the packages still held are not handed out, so StopLoopRecv does not
    // wait for a whole buffer of callbacks.
    return !m_stopping;
  });
  // Framing once lost never comes back on a byte stream: start a fresh link instead.
  if (!framed) return false;
  // The clock restarts only when the held bytes begin a different package. Bytes trickling in for
  // the same one leave it alone: begun at 0 s with a limit of 10 s, it is due at 10 s even if more
  // came at 9 s.
  if (m_framer.Held() > 0 && (cut || !wasHeld)) m_heldSince = Clock::now();
  return true;
}

void SocketEx::NoteAnswer(const std::shared_ptr<Connection>& connection) {
  AutoLock lock(m_lock);
  if (m_connection != connection) return;
  m_answered = true;
  // One package settles all sends so far; the next Send starts a new clock.
  m_askedAt.reset();
  // An answer comes only on a connection the service has taken.
  m_opened = true;
  m_openingEnd.reset();
}

// Picks the earlier deadline: with a limit of 10 s, a send at 3 s and a package held since 1 s
// give 11 s, not 13 s.
std::optional<SocketEx::Clock::time_point> SocketEx::Due(std::optional<Clock::time_point> askedAt) const {
  std::optional<Clock::time_point> due;
  if (askedAt) due = *askedAt + m_answerLimit;
  if (m_framer.Held() > 0 && (!due || m_heldSince + m_answerLimit < *due)) due = m_heldSince + m_answerLimit;
  return due;
}

bool SocketEx::Overdue(const std::shared_ptr<Connection>& connection) {
  const Clock::time_point now = Clock::now();
  const auto limitSeconds = std::chrono::duration_cast<std::chrono::seconds>(m_answerLimit).count();
  if (m_framer.Held() > 0 && now - m_heldSince >= m_answerLimit) {
    AfxLogWrite(AfxGetProgramLog(), L"SocketEx->a package stayed half-received for %d s (%u bytes), link given up.",
                static_cast<int>(limitSeconds), static_cast<unsigned>(m_framer.Held()));
    return true;
  }
  {
    AutoLock lock(m_lock);
    // Read afresh, not from the pass's snapshot, because Receive may just have cleared it.
    if (m_connection != connection || !m_askedAt || now - *m_askedAt < m_answerLimit) return false;
  }
  AfxLogWrite(AfxGetProgramLog(), L"SocketEx->the service answered nothing for %d s, link given up.",
              static_cast<int>(limitSeconds));
  return true;
}

}  // namespace merix
