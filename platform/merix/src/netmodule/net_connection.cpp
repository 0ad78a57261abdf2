#include "net_connection.h"

#include <cstring>

#include <boost/asio/post.hpp>

#include <merix/log.h>
#include <merix/package_header.h>
#include <merix/text.h>

#include "net_server.h"

namespace merix_internal {
namespace {

// Bytes queued for a peer that does not read; beyond this the connection is dropped.
constexpr size_t kMaxPendingBytes = 16 * 1024 * 1024;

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

}  // namespace

NetConnection::NetConnection(NetServer& server, boost::asio::ip::tcp::socket socket, SOCKET id, DWORD ipv4)
    : m_server(server),
      m_socket(std::move(socket)),
      m_id(id),
      m_ipv4(ipv4),
      m_incompleteTimer(m_socket.get_executor()) {
  boost::system::error_code ignored;
  m_socket.non_blocking(true, ignored);  // reads and writes come back at once; the reactor does the waiting
}

void NetConnection::Begin() {
  boost::asio::post(m_socket.get_executor(), [self = shared_from_this()] {
    try {
      self->m_server.Callback()->OnAccept(&self->m_server, self->m_id);
    } catch (...) {
      AfxLogWrite(AfxGetProgramLog(), L"INetModule::OnAccept catch!!!(connection=%d)", self->m_id);
    }
    // The first bytes are waiting already: the doorway let the connection in for them.
    self->OnReadable({});
  });
}

void NetConnection::Queue(std::vector<BYTE> bytes) {
  boost::asio::post(m_socket.get_executor(), [self = shared_from_this(), bytes = std::move(bytes)] {
    if (self->m_finished || self->m_closing) return;
    if (self->Append(bytes.data(), bytes.size())) self->WriteMore();
  });
}

void NetConnection::Shutdown() {
  boost::asio::post(m_socket.get_executor(), [self = shared_from_this()] {
    self->m_closing = true;
    if (self->m_writing.empty() && self->m_pending.empty()) self->CloseSocket();
  });
}

void NetConnection::Abort() {
  boost::asio::post(m_socket.get_executor(), [self = shared_from_this()] { self->CloseSocket(); });
}

void NetConnection::CloseSocket() {
  boost::system::error_code ignored;
  m_socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  m_socket.close(ignored);  // the pending read ends, and with it the connection
}

void NetConnection::WaitReadable() {
  m_socket.async_wait(boost::asio::ip::tcp::socket::wait_read,
                      [self = shared_from_this()](const boost::system::error_code& error) { self->OnReadable(error); });
}

// The reactor reports each arrival of bytes once; a read that leaves room in the buffer has taken
// all the socket held, so the next read waits for the next report rather than coming back empty.
void NetConnection::OnReadable(const boost::system::error_code& error) {
  if (error) {
    Finish();
    return;
  }
  for (;;) {
    const std::span<BYTE> room = m_framer.Room();
    boost::system::error_code readError;
    const size_t count = m_socket.read_some(boost::asio::buffer(room.data(), room.size()), readError);
    if (readError == boost::asio::error::would_block) break;  // reported bytes already taken by the last read
    if (readError || !TakeBytes(count)) {
      Finish();
      return;
    }
    if (count < room.size()) break;
  }
  WriteMore();
  WaitReadable();
}

bool NetConnection::TakeBytes(size_t count) {
  m_framer.Received(count);
  const bool wasIncomplete = m_incompleteSince != std::chrono::steady_clock::time_point{};
  bool delivered = false;
  if (!DeliverWholePackages(delivered)) return false;
  if (m_framer.Buffered() == 0) {
    m_incompleteSince = {};
  } else if (!wasIncomplete || delivered) {
    m_incompleteSince = std::chrono::steady_clock::now();  // a new package has begun
  }
  WatchIncomplete();
  return true;
}

bool NetConnection::DeliverWholePackages(bool& delivered) {
  for (;;) {
    switch (m_framer.Next()) {
      case PackageFramer::Cut::Partial:
        return true;  // Room() makes room as bytes come
      case PackageFramer::Cut::Bad: {
        wchar_t ip[20];
        DWORD magic;
        std::memcpy(&magic, m_framer.Front(), 4);
        AfxLogWrite(AfxGetProgramLog(),
                    L"INetModule::OnRead->bad package, %s, connection closed.(ip=%s,magic=0x%08X,length=%u)",
                    CheckText(m_framer.Check()), AfxIpToText(m_ipv4, ip, 20), magic, m_framer.AnnouncedLength());
        return false;
      }
      case PackageFramer::Cut::Whole:
        Deliver(m_framer.Front());
        m_framer.PopFront();
        delivered = true;
        if (m_finished) return false;
    }
  }
}

void NetConnection::WatchIncomplete() {
  if (m_incompleteTimerArmed || m_incompleteSince == std::chrono::steady_clock::time_point{}) return;
  m_incompleteTimerArmed = true;
  m_incompleteTimer.expires_at(m_incompleteSince + m_server.IncompleteTimeout());
  m_incompleteTimer.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
    self->m_incompleteTimerArmed = false;
    if (!error) self->OnIncompleteTimer();
  });
}

void NetConnection::OnIncompleteTimer() {
  if (m_finished || m_incompleteSince == std::chrono::steady_clock::time_point{}) return;
  if (std::chrono::steady_clock::now() - m_incompleteSince < m_server.IncompleteTimeout()) {
    WatchIncomplete();  // a later package began since the timer was set
    return;
  }
  wchar_t ip[20];
  const size_t have = m_framer.Buffered();
  AfxLogWrite(AfxGetProgramLog(),
              L"INetModule::OnRead->package incomplete for %d s, connection closed.(ip=%s,have=%u,length=%u)",
              static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(m_server.IncompleteTimeout()).count()),
              AfxIpToText(m_ipv4, ip, 20), static_cast<unsigned>(have), m_framer.AnnouncedLength());
  CloseSocket();
}

void NetConnection::Deliver(BYTE* request) {
  // One reply buffer per thread: the callback fills it and Append copies it out before the next.
  thread_local std::vector<BYTE> reply(PACKAGE_BUFFER_SIZE);
  // A callback that writes no header sends nothing.
  std::memset(reply.data(), 0, PACKAGE_HEADER_SIZE);
  try {
    m_server.Callback()->OnReceive(&m_server, m_id, request, reply.data());
  } catch (...) {
    AfxLogWrite(AfxGetProgramLog(), L"INetModule::OnReceive catch!!!(connection=%d)", m_id);
  }
  if (CheckPackageHeader(reply.data(), PACKAGE_BUFFER_SIZE) == PackageHeaderCheck::Ok)
    Append(reply.data(), PackageLength(reply.data()));
}

bool NetConnection::Append(const BYTE* bytes, size_t count) {
  if (m_pending.size() + count > kMaxPendingBytes) {
    wchar_t ip[20];
    AfxLogWrite(AfxGetProgramLog(), L"INetModule::Send->peer does not read, connection closed.(ip=%s)",
                AfxIpToText(m_ipv4, ip, 20));
    CloseSocket();
    return false;
  }
  m_pending.insert(m_pending.end(), bytes, bytes + count);
  return true;
}

void NetConnection::WriteMore() {
  if (m_waitingWritable || !m_socket.is_open()) return;
  for (;;) {
    if (m_writing.empty()) {
      if (m_pending.empty()) break;
      m_writing.swap(m_pending);
      m_written = 0;
    }
    boost::system::error_code error;
    m_written +=
        m_socket.write_some(boost::asio::buffer(m_writing.data() + m_written, m_writing.size() - m_written), error);
    if (error == boost::asio::error::would_block) {
      WaitWritable();
      return;
    }
    if (error) {
      CloseSocket();  // the read ends and finishes the connection
      return;
    }
    if (m_written < m_writing.size()) continue;
    m_writing.clear();
    try {
      m_server.Callback()->OnSent(&m_server, m_id);
    } catch (...) {
    }
  }
  if (m_closing) CloseSocket();
}

void NetConnection::WaitWritable() {
  m_waitingWritable = true;
  m_socket.async_wait(boost::asio::ip::tcp::socket::wait_write,
                      [self = shared_from_this()](const boost::system::error_code& error) {
                        self->m_waitingWritable = false;
                        if (error) {
                          self->CloseSocket();
                          return;
                        }
                        self->WriteMore();
                      });
}

void NetConnection::Finish() {
  if (m_finished) return;
  m_finished = true;
  m_incompleteTimer.cancel();
  boost::system::error_code ignored;
  m_socket.close(ignored);
  m_server.GiveBackPlace(m_ipv4);
  try {
    m_server.Callback()->OnClose(&m_server, m_id);
  } catch (...) {
    AfxLogWrite(AfxGetProgramLog(), L"INetModule::OnClose catch!!!(connection=%d)", m_id);
  }
  m_server.Forget(m_id);
}

}  // namespace merix_internal
