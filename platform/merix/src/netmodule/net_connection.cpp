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

NetConnection::NetConnection(NetServer& server, Reactor& reactor, BufferBudget& budget, int fd, const Origin& origin,
                             std::atomic<CoarseClock::rep>& lastActive)
    : m_server(server),
      m_reactor(reactor),
      m_fd(fd),
      m_id(origin.id),
      m_ipv4(origin.ipv4),
      m_door(origin.door),
      m_fewFromAddress(origin.fewFromAddress),
      m_lastActive(lastActive),
      m_account(budget, *this, origin.known) {}

NetConnection* NetConnection::Delivering() { return t_delivering; }

NetConnection::~NetConnection() {
  if (SocketOpen()) ::close(m_fd);  // its loop never ran it: the module stopped first
}

void NetConnection::Begin() {
  auto first = [self = shared_from_this()] { self->FirstTurn(); };
  if (m_fewFromAddress) {
    m_reactor.PostAhead(std::move(first));
  } else {
    m_reactor.Post(std::move(first));
  }
}

void NetConnection::FirstTurn() {
  // Here on its loop, where nothing else may close the socket meanwhile, and before its first read:
  // what the known addresses' door let it send may be on its way.
  if (m_state == State::Waiting && m_door == ReceiveWindows::Peer::Known)
    m_narrowTo = m_server.Windows().KeepWide(m_fd, m_fewFromAddress);
  {
    const DeliveringScope delivering(this);
    try {
      m_server.Callback()->OnAccept(&m_server, m_id);
    } catch (...) {
      AfxLogWrite(AfxGetProgramLog(), L"INetModule::OnAccept catch!!!(connection=%lld)", static_cast<long long>(m_id));
    }
  }
  // Closed before its first turn, it only finishes.
  if (m_state == State::Waiting) m_state = State::Open;
  if (m_state != State::Open || !m_reactor.Watch(m_fd, this)) {
    Finish();
    return;
  }
  // The first bytes are waiting already: the doorway let the connection in for them.
  ReadSome();
}

void NetConnection::Queue(std::vector<BYTE> bytes) {
  m_reactor.Post([self = shared_from_this(), bytes = std::move(bytes)] {
    if (self->m_state != State::Open && self->m_state != State::Lingering) return;
    if (self->Append(bytes.data(), bytes.size())) self->WriteMore();
  });
}

void NetConnection::Shutdown() {
  m_reactor.Post([self = shared_from_this()] {
    if (self->m_state != State::Open && self->m_state != State::Lingering) return;
    self->m_state = State::Closing;
    if (!self->RepliesWait()) self->CloseSocket();
  });
}

void NetConnection::Abort() {
  m_reactor.PostAhead([self = shared_from_this()] { self->CloseSocket(); });
}

void NetConnection::CloseSocket(Ending ending) {
  if (!SocketOpen()) return;
  if (ending == Ending::Reset) {
    const linger reset{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  } else {
    ::shutdown(m_fd, SHUT_RDWR);
  }
  ::close(m_fd);
  const bool begun = m_state != State::Waiting;
  m_state = State::Closed;
  if (begun) Finish();
}

void NetConnection::OnEvents(uint32_t events) {
  if (!SocketOpen()) return;             // closed by a task of the same wait
  const auto self = shared_from_this();  // Finish lets the server drop its hold
  // A peer that has finished sending: read on to its end, which no later report would announce.
  const bool ended = events & (EPOLLRDHUP | EPOLLERR | EPOLLHUP);
  m_peerEnded |= ended;
  if ((ended || (events & EPOLLIN)) && !m_readPosted) ReadSome();
  if (SocketOpen() && m_waitingWritable && (events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
    m_waitingWritable = false;
    WriteMore();
  }
}

// The reactor reports each arrival of bytes once; a read that leaves room has taken all the socket
// held, so the next read waits for the next report rather than coming back empty. A read that
// filled its room may have left more: the connection reads on in its next turn, after the others
// of its loop have had theirs.
void NetConnection::ReadSome() {
  if (m_state == State::Lingering) return;  // nothing after a bad package is read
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
    if (!m_paused && m_state != State::Lingering && (static_cast<size_t>(count) == want || m_peerEnded))
      ReadInNextTurn();
    break;
  }
  SendReplies();
}

void NetConnection::ReadInNextTurn() {
  m_readPosted = true;
  m_reactor.Post([self = shared_from_this()] {
    self->m_readPosted = false;
    if (self->SocketOpen()) self->ReadSome();
  });
}

void NetConnection::StopReading() {
  t_replies.clear();
  m_framer.Clear();  // its bytes may lie in the thread's scratch buffer
  Finish();
}

bool NetConnection::TakeBytes(size_t count) {
  m_framer.Received(count);
  const bool wasIncomplete = m_incompleteSince.has_value();
  bool delivered = false;
  if (!DeliverWholePackages(delivered)) return false;
  if (delivered) m_lastActive.store(m_reactor.BatchStart(), std::memory_order_relaxed);
  if (m_framer.Buffered() == 0 || m_paused) {
    m_incompleteSince.reset();  // while paused, the time its replies wait counts
    NarrowWindow();
  } else if (!wasIncomplete || delivered) {
    m_incompleteSince = Clock::now();  // a new package has begun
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
        Linger();
        return true;
      case PackageFramer::Cut::Whole:
        Deliver(m_framer.Front());
        if (!SocketOpen()) return false;  // its buffers are gone with it
        m_framer.PopFront();
        delivered = true;
    }
  }
}

void NetConnection::FitWindow() {
  const size_t announced = m_framer.AnnouncedLength(), buffered = m_framer.Buffered();
  if (announced <= buffered + ReceiveWindows::kNarrowBytes) {
    NarrowWindow();
  } else if (!m_narrowTo && m_fewFromAddress) {
    m_narrowTo = m_server.Windows().Widen(m_fd, m_door);
  }
}

void NetConnection::NarrowWindow() {
  if (!m_narrowTo) return;
  if (SocketOpen()) {
    m_server.Windows().Narrow(m_fd, *m_narrowTo, m_door);
  } else {
    m_server.Windows().GiveBack(m_door);
  }
  m_narrowTo.reset();
}

// One timer at most, at the earliest deadline; it goes with the connection's close, and with it
// whatever it holds of the connection.
void NetConnection::WatchDeadlines() {
  std::optional<Clock::time_point> earliest;
  const std::optional<Clock::time_point> lingerEnds =
      m_state == State::Lingering ? std::optional(m_lingerUntil) : std::nullopt;
  for (const std::optional<Clock::time_point> deadline : {Due(m_incompleteSince), Due(m_waitingSince), lingerEnds})
    if (deadline && (!earliest || *deadline < *earliest)) earliest = deadline;
  if (!earliest || (m_timer && m_timer->when <= *earliest)) return;
  CancelTimer();
  m_timer = m_reactor.RunAt(*earliest, [weak = weak_from_this()] {
    if (const auto self = weak.lock()) {
      self->m_timer.reset();
      self->OnDeadline();
    }
  });
}

std::optional<NetConnection::Clock::time_point> NetConnection::Due(std::optional<Clock::time_point> since) const {
  if (!since) return std::nullopt;
  return *since + m_server.PackageTimeout();
}

void NetConnection::CancelTimer() {
  if (m_timer) m_reactor.Cancel(*m_timer);
  m_timer.reset();
}

void NetConnection::OnDeadline() {
  if (!SocketOpen()) return;
  const auto now = Clock::now();
  const auto overdue = [&](std::optional<Clock::time_point> since) {
    const std::optional<Clock::time_point> due = Due(since);
    return due && now >= *due;
  };
  const int seconds = static_cast<int>(m_server.PackageTimeout().count());
  wchar_t ip[20];
  if (m_state == State::Lingering && now >= m_lingerUntil) {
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
  if (!SocketOpen()) {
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
    m_waitingSince = Clock::now();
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
                AfxIpToText(m_ipv4, ip, 20), static_cast<unsigned>(m_account.Budget().Size() >> 10));
  }
  return false;
}

void NetConnection::GiveWay() {
  // The budget's mutex is held: nothing but the post, whose mutex is a leaf.
  if (auto self = weak_from_this().lock()) {
    m_reactor.Post([self = std::move(self)] {
      if (!self->SocketOpen()) return;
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
  if (m_waitingWritable || !SocketOpen()) return;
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
  if (m_waitingSince) {
    // All out: the buffers go back, and a peer kept waiting is read again.
    m_waitingSince.reset();
    m_writing.Release();
    m_pending.Release();
    Account();
    if (m_paused && !m_resumePosted) {
      m_resumePosted = true;
      m_reactor.Post([self = shared_from_this()] { self->Resume(); });
    }
  }
  if (m_state == State::Closing) CloseSocket();
}

void NetConnection::Linger() {
  m_framer.Clear();  // nothing after a bad package is read
  m_state = State::Lingering;
  m_lingerUntil = Clock::now() + kLingerAfterBadPackage;
  WatchDeadlines();
}

void NetConnection::Resume() {
  m_resumePosted = false;
  if ((m_state != State::Open && m_state != State::Closing) || RepliesWait()) return;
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
  if (m_state == State::Finished) return;
  if (SocketOpen()) ::close(m_fd);
  m_state = State::Finished;
  NarrowWindow();
  CancelTimer();
  m_reactor.Disown();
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
  m_server.Unlist(m_id);
}

}  // namespace merix_internal
