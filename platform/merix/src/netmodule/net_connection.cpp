#include "net_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <merix/log.h>
#include <merix/package_header.h>
#include <merix/text.h>

#include "net_server.h"

namespace merix_internal {
namespace {

thread_local NetConnection* t_delivering = nullptr;
// While the service hears of a connection (its start, a package, its close), its calls about it
// find it here.
class DeliveringScope {
 public:
  explicit DeliveringScope(NetConnection* connection) : m_outer(std::exchange(t_delivering, connection)) {}
  ~DeliveringScope() { t_delivering = m_outer; }
  DeliveringScope(const DeliveringScope&) = delete;
  DeliveringScope& operator=(const DeliveringScope&) = delete;

 private:
  NetConnection* const m_outer;
};
// The replies to the packages of one read, gathered on the loop's thread and sent together from
// memory the cache holds; only what the socket does not take moves to the connection's own queue.
thread_local std::vector<BYTE> t_replies;
// Gathered replies go out once they reach this size, even within one read.
constexpr size_t kRepliesSentAt = 64 * 1024;

// A turn of one connection reads at most this much beyond the rest of the package it receives: a
// peer that floods small packages has at most a hundred handled before the others of its loop.
constexpr size_t kBytesPerTurn = 4 * 1024;

// Bytes queued for a peer that does not read; beyond this the connection is dropped.
constexpr size_t kMaxPendingBytes = 16 * 1024 * 1024;

// Long enough that a crowd reconnecting at once holds its places rather than the kernel's queue;
// short beside the time any peer waits for an answer.
constexpr auto kLingerAfterBadPackage = std::chrono::seconds(1);

using SteadyClock = std::chrono::steady_clock;

const wchar_t* CheckText(PackageHeaderCheck check) {
  switch (check) {
    case PackageHeaderCheck::BadMagic:
      return L"wrong magic";
    case PackageHeaderCheck::TooShort:
      return L"length below the header";
    case PackageHeaderCheck::TooLong:
      return L"length above the limit";
    default:
      return L"ok";
  }
}

AddressLogGate::Line CheckLine(PackageHeaderCheck check) {
  switch (check) {
    case PackageHeaderCheck::BadMagic:
      return AddressLogGate::Line::BadMagic;
    case PackageHeaderCheck::TooShort:
      return AddressLogGate::Line::TooShort;
    default:
      return AddressLogGate::Line::TooLong;
  }
}

}  // namespace

NetConnection::NetConnection(NetServer& server, Reactor& reactor, int fd, SOCKET id, DWORD ipv4,
                             std::atomic<CoarseClock::rep>& lastActive)
    : m_server(server),
      m_reactor(reactor),
      m_fd(fd),
      m_id(id),
      m_ipv4(ipv4),
      m_lastActive(lastActive),
      m_account(server.Budget(), *this) {}

NetConnection* NetConnection::Delivering() { return t_delivering; }

NetConnection::~NetConnection() {
  // Its loop never ran it: the module stopped first. A wide window kept at its Begin goes back too,
  // for the module's next start.
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  NarrowWindow();
}

void NetConnection::Begin(bool fewFromAddress, ReceiveWindows::Door door) {
  m_fewFromAddress = fewFromAddress;
  m_door = door;
  // Before its loop reads it: what the known addresses' door let it send may be on its way.
  if (door == ReceiveWindows::Door::Known) m_narrowBytes = m_server.Windows().KeepWide(m_fd, fewFromAddress);
  auto first = [self = shared_from_this()] {
    {
      const DeliveringScope delivering(self.get());
      try {
        self->m_server.Callback()->OnAccept(&self->m_server, self->m_id);
      } catch (...) {
        AfxLogWrite(AfxGetProgramLog(), L"INetModule::OnAccept catch!!!(connection=%lld)",
                    static_cast<long long>(self->m_id));
      }
    }
    self->m_begun = true;
    if (self->m_fd < 0 || !self->m_reactor.Watch(self->m_fd, self.get())) {
      self->Finish();
      return;
    }
    // The first bytes are waiting already: the doorway let the connection in for them.
    self->ReadSome();
  };
  if (fewFromAddress) {
    m_reactor.PostAhead(std::move(first));
  } else {
    m_reactor.Post(std::move(first));
  }
}

void NetConnection::Queue(std::vector<BYTE> bytes) {
  m_reactor.Post([self = shared_from_this(), bytes = std::move(bytes)] {
    if (self->m_finished || self->m_closing) return;
    if (self->Append(bytes.data(), bytes.size())) self->WriteMore();
  });
}

void NetConnection::Shutdown() {
  m_reactor.Post([self = shared_from_this()] {
    self->m_closing = true;
    if (self->m_writing.empty() && self->m_pending.empty()) self->CloseSocket();
  });
}

void NetConnection::Abort() {
  m_reactor.PostAhead([self = shared_from_this()] { self->CloseSocket(); });
}

void NetConnection::CloseSocket(Ending ending) {
  if (m_fd >= 0) {
    if (ending == Ending::Reset) {
      const linger reset{1, 0};
      ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    } else {
      ::shutdown(m_fd, SHUT_RDWR);
    }
    ::close(m_fd);
    m_fd = -1;
  }
  if (m_begun) Finish();
}

void NetConnection::OnEvents(uint32_t events) {
  if (m_finished) return;                // closed by a task of the same wait
  const auto self = shared_from_this();  // Finish lets the server drop its hold
  // A peer that has finished sending: read on to its end, which no later report would announce.
  const bool ended = events & (EPOLLRDHUP | EPOLLERR | EPOLLHUP);
  m_peerEnded |= ended;
  if ((ended || (events & EPOLLIN)) && !m_readPosted) ReadSome();
  if (!m_finished && m_waitingWritable && (events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
    m_waitingWritable = false;
    WriteMore();
  }
}

// The reactor reports each arrival of bytes once; a read that leaves room has taken all the socket
// held, so the next read waits for the next report rather than coming back empty. A read that
// filled its room may have left more: the connection reads on in its next turn, after the others
// of its loop have had theirs.
void NetConnection::ReadSome() {
  if (m_paused || RepliesWait()) {
    m_paused = true;  // read on once the replies are out
    return;
  }
  for (;;) {
    const std::span<BYTE> room = m_framer.Room();
    const size_t announced = m_framer.AnnouncedLength(), buffered = m_framer.Buffered();
    const size_t want = std::min(room.size(), std::max(kBytesPerTurn, announced > buffered ? announced - buffered : 0));
    const ssize_t count = ::recv(m_fd, room.data(), want, 0);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;  // the last read took the bytes
    if (count < 0 && errno == EINTR) continue;
    if (count == 0) SendReplies();  // the peer has finished sending: replies to its last requests still go
    if (count <= 0 || !TakeBytes(static_cast<size_t>(count))) {
      StopReading();
      return;
    }
    if (!m_paused && (static_cast<size_t>(count) == want || m_peerEnded)) ReadInNextTurn();
    break;
  }
  SendReplies();
}

void NetConnection::ReadInNextTurn() {
  m_readPosted = true;
  m_reactor.Post([self = shared_from_this()] {
    self->m_readPosted = false;
    if (!self->m_finished) self->ReadSome();
  });
}

void NetConnection::StopReading() {
  t_replies.clear();
  m_framer.Clear();  // its bytes may lie in the thread's scratch buffer
  Finish();
}

bool NetConnection::TakeBytes(size_t count) {
  m_framer.Received(count);
  const bool wasIncomplete = m_incompleteSince != SteadyClock::time_point{};
  bool delivered = false;
  if (!DeliverWholePackages(delivered)) return false;
  if (delivered) m_lastActive.store(m_reactor.BatchStart(), std::memory_order_relaxed);
  if (m_framer.Buffered() == 0 || m_paused) {
    m_incompleteSince = {};  // while paused, the time its replies wait counts
    NarrowWindow();
  } else if (!wasIncomplete || delivered) {
    m_incompleteSince = SteadyClock::now();  // a new package has begun
    FitWindow();
  }
  if (!Account()) return false;
  WatchDeadlines();
  return true;
}

bool NetConnection::DeliverWholePackages(bool& delivered) {
  for (;;) {
    if (RepliesWait()) {
      m_paused = true;
      m_framer.Keep();  // out of the thread's scratch buffer
      return true;
    }
    switch (m_framer.Next()) {
      case PackageFramer::Cut::Partial:
        return true;  // Room() makes room as bytes come
      case PackageFramer::Cut::Bad:
        if (m_server.LogsAbout(CheckLine(m_framer.Check()), m_ipv4)) {
          wchar_t ip[20];
          DWORD magic;
          std::memcpy(&magic, m_framer.Front(), 4);
          AfxLogNoise(AfxGetProgramLog(),
                      L"INetModule::OnRead->bad package, %s, connection closed.(ip=%s,magic=0x%08X,length=%u)",
                      CheckText(m_framer.Check()), AfxIpToText(m_ipv4, ip, 20), magic, m_framer.AnnouncedLength());
        }
        return Linger();
      case PackageFramer::Cut::Whole:
        Deliver(m_framer.Front());
        if (m_finished) return false;  // its buffers are gone with it
        m_framer.PopFront();
        delivered = true;
    }
  }
}

void NetConnection::FitWindow() {
  const size_t announced = m_framer.AnnouncedLength(), buffered = m_framer.Buffered();
  if (announced <= buffered + ReceiveWindows::kNarrowBytes) {
    NarrowWindow();
  } else if (m_narrowBytes == 0 && m_fewFromAddress) {
    m_narrowBytes = m_server.Windows().Widen(m_fd, m_door);
  }
}

void NetConnection::NarrowWindow() {
  if (m_narrowBytes == 0) return;
  m_server.Windows().Narrow(m_fd, m_narrowBytes, m_door);
  m_narrowBytes = 0;
}

// One timer at most, at the earliest deadline; it goes with the connection's close, and with it
// whatever it holds of the connection.
void NetConnection::WatchDeadlines() {
  SteadyClock::time_point earliest{};
  for (const SteadyClock::time_point deadline : {Due(m_incompleteSince), Due(m_waitingSince), m_lingerUntil})
    if (deadline != SteadyClock::time_point{} && (earliest == SteadyClock::time_point{} || deadline < earliest))
      earliest = deadline;
  if (earliest == SteadyClock::time_point{} || (m_timer && m_timer->when <= earliest)) return;
  CancelTimer();
  m_timer = m_reactor.RunAt(earliest, [weak = weak_from_this()] {
    if (const auto self = weak.lock()) {
      self->m_timer.reset();
      self->OnDeadline();
    }
  });
}

SteadyClock::time_point NetConnection::Due(SteadyClock::time_point since) const {
  return since == SteadyClock::time_point{} ? since : since + m_server.PackageTimeout();
}

void NetConnection::CancelTimer() {
  if (m_timer) m_reactor.Cancel(*m_timer);
  m_timer.reset();
}

void NetConnection::OnDeadline() {
  if (m_finished) return;
  const auto now = SteadyClock::now();
  const auto overdue = [&](SteadyClock::time_point since) {
    return since != SteadyClock::time_point{} && now >= Due(since);
  };
  const int seconds = static_cast<int>(m_server.PackageTimeout().count());
  wchar_t ip[20];
  if (m_lingerUntil != SteadyClock::time_point{} && now >= m_lingerUntil) {
    CloseSocket();
  } else if (overdue(m_waitingSince)) {
    if (m_server.LogsAbout(AddressLogGate::Line::NotReading, m_ipv4))
      AfxLogNoise(AfxGetProgramLog(),
                  L"INetModule::Send->replies not read for %d s, connection closed.(ip=%s,waiting=%u)", seconds,
                  AfxIpToText(m_ipv4, ip, 20), static_cast<unsigned>(m_pending.size() + m_writing.size() - m_written));
    CloseSocket(Ending::Reset);
  } else if (overdue(m_incompleteSince)) {
    if (m_server.LogsAbout(AddressLogGate::Line::Incomplete, m_ipv4))
      AfxLogNoise(AfxGetProgramLog(),
                  L"INetModule::OnRead->package incomplete for %d s, connection closed.(ip=%s,have=%u,length=%u)",
                  seconds, AfxIpToText(m_ipv4, ip, 20), static_cast<unsigned>(m_framer.Buffered()),
                  m_framer.AnnouncedLength());
    CloseSocket(Ending::Reset);
  } else {
    WatchDeadlines();  // a later start since the timer was set
  }
}

void NetConnection::Deliver(BYTE* request) {
  // One reply buffer per thread: the callback fills it and Append copies it out before the next.
  thread_local std::vector<BYTE> reply(PACKAGE_BUFFER_SIZE);
  // A callback that writes no header sends nothing.
  std::memset(reply.data(), 0, PACKAGE_HEADER_SIZE);
  {
    const DeliveringScope delivering(this);
    try {
      m_server.Callback()->OnReceive(&m_server, m_id, request, reply.data());
    } catch (...) {
      AfxLogWrite(AfxGetProgramLog(), L"INetModule::OnReceive catch!!!(connection=%lld)", static_cast<long long>(m_id));
    }
  }
  if (CheckPackageHeader(reply.data(), PACKAGE_BUFFER_SIZE) == PackageHeaderCheck::Ok)
    AppendReply(reply.data(), PackageLength(reply.data()));
}

void NetConnection::AppendReply(const BYTE* bytes, size_t count) {
  // Behind bytes already queued, a reply queues too: the peer gets everything in order.
  if (m_waitingWritable || !m_writing.empty() || !m_pending.empty()) {
    Append(bytes, count);
    return;
  }
  t_replies.insert(t_replies.end(), bytes, bytes + count);
  if (t_replies.size() >= kRepliesSentAt) SendReplies();
}

void NetConnection::SendReplies() {
  if (m_fd < 0) {
    t_replies.clear();
    return;
  }
  size_t sent = 0;
  while (sent < t_replies.size()) {
    const ssize_t n = ::send(m_fd, t_replies.data() + sent, t_replies.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // full or failed: the queue's write below tells which
    sent += static_cast<size_t>(n);
  }
  if (sent < t_replies.size()) {
    Append(t_replies.data() + sent, t_replies.size() - sent);
  } else if (sent > 0) {
    try {
      m_server.Callback()->OnSent(&m_server, m_id);
    } catch (...) {
    }
  }
  t_replies.clear();
  WriteMore();
}

bool NetConnection::Append(const BYTE* bytes, size_t count) {
  if (m_pending.size() + count > kMaxPendingBytes) {
    if (m_server.LogsAbout(AddressLogGate::Line::NotReading, m_ipv4)) {
      wchar_t ip[20];
      AfxLogNoise(AfxGetProgramLog(), L"INetModule::Send->peer does not read, connection closed.(ip=%s)",
                  AfxIpToText(m_ipv4, ip, 20));
    }
    CloseSocket(Ending::Reset);
    return false;
  }
  if (!RepliesWait()) {
    m_waitingSince = SteadyClock::now();
    WatchDeadlines();
  }
  m_pending.append(bytes, count);
  if (Account()) return true;
  CloseSocket(Ending::Reset);
  return false;
}

bool NetConnection::Account() {
  if (m_account.Hold(BufferBytes())) return true;
  if (m_account.GivingWay()) {
    LogGaveWay();  // its close, posted already, finds it closed
  } else if (m_server.LogsAbout(AddressLogGate::Line::NoRoom, m_ipv4)) {
    wchar_t ip[20];
    AfxLogNoise(AfxGetProgramLog(),
                L"INetModule::OnRead->the service's buffers are spent, connection closed.(ip=%s,budget=%u KiB)",
                AfxIpToText(m_ipv4, ip, 20), static_cast<unsigned>(m_server.Budget().Size() >> 10));
  }
  return false;
}

void NetConnection::GiveWay() {
  // The budget's mutex is held: nothing but the post, whose mutex is a leaf.
  if (auto self = weak_from_this().lock()) {
    m_reactor.Post([self = std::move(self)] {
      if (self->m_finished) return;
      self->LogGaveWay();
      self->CloseSocket(Ending::Reset);
    });
  }
}

void NetConnection::LogGaveWay() {
  if (!m_server.LogsAbout(AddressLogGate::Line::GaveWay, m_ipv4)) return;
  wchar_t ip[20];
  AfxLogNoise(AfxGetProgramLog(),
              L"INetModule::OnRead->the service's buffers are spent, the longest held buffer of %s closed for a "
              L"newcomer.(held=%u KiB)",
              AfxIpToText(m_ipv4, ip, 20), static_cast<unsigned>(BufferBytes() >> 10));
}

void NetConnection::WriteMore() {
  if (m_waitingWritable || m_fd < 0) return;
  for (;;) {
    if (m_writing.empty()) {
      if (m_pending.empty()) break;
      m_writing.swap(m_pending);
      m_written = 0;
    }
    const ssize_t sent = ::send(m_fd, m_writing.data() + m_written, m_writing.size() - m_written, MSG_NOSIGNAL);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      m_waitingWritable = true;  // the reactor tells when there is room again
      return;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0) {
      CloseSocket();
      return;
    }
    m_written += static_cast<size_t>(sent);
    if (m_written < m_writing.size()) continue;
    m_writing.clear();
    try {
      m_server.Callback()->OnSent(&m_server, m_id);
    } catch (...) {
    }
  }
  if (m_waitingSince != SteadyClock::time_point{}) {
    // All out: the buffers go back, and a peer kept waiting is read again.
    m_waitingSince = {};
    m_writing.Release();
    m_pending.Release();
    Account();
    if (m_paused && !m_resumePosted) {
      m_resumePosted = true;
      m_reactor.Post([self = shared_from_this()] { self->Resume(); });
    }
  }
  if (m_closing) CloseSocket();
}

bool NetConnection::Linger() {
  m_framer.Clear();  // nothing after a bad package is read
  m_lingerUntil = SteadyClock::now() + kLingerAfterBadPackage;
  m_paused = true;
  WatchDeadlines();
  return true;
}

void NetConnection::Resume() {
  m_resumePosted = false;
  if (m_finished || m_lingerUntil != SteadyClock::time_point{} || RepliesWait()) return;
  m_paused = false;
  if (!TakeBytes(0)) {
    StopReading();
    return;
  }
  if (m_paused) {
    SendReplies();
  } else {
    ReadSome();
  }
}

void NetConnection::Finish() {
  if (m_finished) return;
  m_finished = true;
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  NarrowWindow();
  CancelTimer();
  m_reactor.Forget();
  m_reactor.KeepForBatch(shared_from_this());
  // Its buffers go now, not with the connection at the end of the batch: the budget they give
  // back may be taken again within the batch, by many others.
  m_framer.Clear();
  m_pending.Release();
  m_writing.Release();
  m_written = 0;
  m_account.Hold(0);
  m_server.GiveBackPlace(m_id);
  {
    const DeliveringScope delivering(this);
    try {
      m_server.Callback()->OnClose(&m_server, m_id);
    } catch (...) {
      AfxLogWrite(AfxGetProgramLog(), L"INetModule::OnClose catch!!!(connection=%lld)", static_cast<long long>(m_id));
    }
  }
  m_server.Forget(m_id);
}

}  // namespace merix_internal
