#include "net_connection.h"

#include <algorithm>
#include <cstring>

#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>

#include <merix/log.h>
#include <merix/package_header.h>
#include <merix/text.h>

#include "net_server.h"

namespace merix_internal {
namespace {

// Bytes queued for a peer that does not read; beyond this the connection is dropped.
constexpr size_t kMaxPendingBytes = 16 * 1024 * 1024;
// A connection starts with this much room for received bytes and gets back to it once a larger
// package has gone through; thousands of idle connections then cost little.
constexpr size_t kInitialInBytes = 1024;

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
    : server_(server),
      socket_(std::move(socket)),
      id_(id),
      ipv4_(ipv4),
      in_(kInitialInBytes),
      incompleteTimer_(socket_.get_executor()) {}

void NetConnection::Begin() {
  boost::asio::post(socket_.get_executor(), [self = shared_from_this()] {
    try {
      self->server_.Callback()->OnAccept(&self->server_, self->id_);
    } catch (...) {
      AfxLogWrite(AfxGetProgramLog(), L"INetModule::OnAccept catch!!!(connection=%d)", self->id_);
    }
    self->ReadMore();
  });
}

void NetConnection::Queue(std::vector<BYTE> bytes) {
  boost::asio::post(socket_.get_executor(), [self = shared_from_this(), bytes = std::move(bytes)] {
    if (self->finished_ || self->closing_) return;
    if (self->Append(bytes.data(), bytes.size())) self->WriteMore();
  });
}

void NetConnection::Shutdown() {
  boost::asio::post(socket_.get_executor(), [self = shared_from_this()] {
    self->closing_ = true;
    if (self->writing_.empty() && self->pending_.empty()) self->CloseSocket();
  });
}

void NetConnection::Abort() {
  boost::asio::post(socket_.get_executor(), [self = shared_from_this()] { self->CloseSocket(); });
}

void NetConnection::CloseSocket() {
  boost::system::error_code ignored;
  socket_.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);  // the pending read ends, and with it the connection
}

void NetConnection::ReadMore() {
  if (inEnd_ == in_.size()) MakeRoom();
  socket_.async_read_some(boost::asio::buffer(in_.data() + inEnd_, in_.size() - inEnd_),
                          [self = shared_from_this()](const boost::system::error_code& error, size_t count) {
                            self->OnRead(error, count);
                          });
}

// Only called on a full buffer, which then holds one package being received (DeliverWholePackages
// has checked its header): its bytes move to the front, and when it fills the buffer alone the
// buffer doubles, up to the package's length.
void NetConnection::MakeRoom() {
  std::memmove(in_.data(), in_.data() + inBegin_, inEnd_ - inBegin_);
  inEnd_ -= inBegin_;
  inBegin_ = 0;
  if (inEnd_ == in_.size()) in_.resize(std::min<size_t>(in_.size() * 2, PackageLength(in_.data())));
}

void NetConnection::OnRead(const boost::system::error_code& error, size_t count) {
  if (error) {
    Finish();
    return;
  }
  inEnd_ += count;
  const size_t begunBefore = inBegin_;
  const bool wasIncomplete = incompleteSince_ != std::chrono::steady_clock::time_point{};
  if (!DeliverWholePackages()) {
    Finish();
    return;
  }
  if (inEnd_ == inBegin_) {
    incompleteSince_ = {};
  } else if (!wasIncomplete || inBegin_ != begunBefore) {
    incompleteSince_ = std::chrono::steady_clock::now();  // a new package has begun
  }
  WatchIncomplete();
  WriteMore();
  ReadMore();
}

bool NetConnection::DeliverWholePackages() {
  while (inEnd_ - inBegin_ >= PACKAGE_HEADER_SIZE) {
    BYTE* package = in_.data() + inBegin_;
    const PackageHeaderCheck check = CheckPackageHeader(package);
    if (check != PackageHeaderCheck::Ok) {
      wchar_t ip[20];
      DWORD magic;
      std::memcpy(&magic, package, 4);
      AfxLogWrite(AfxGetProgramLog(),
                  L"INetModule::OnRead->bad package, %s, connection closed.(ip=%s,magic=0x%08X,length=%u)",
                  CheckText(check), AfxIpToText(ipv4_, ip, 20), magic, PackageLength(package));
      return false;
    }
    const size_t length = PackageLength(package);
    if (inEnd_ - inBegin_ < length) return true;  // not whole yet: ReadMore makes room as bytes come
    Deliver(package);
    inBegin_ += length;
    if (finished_) return false;
  }
  if (inBegin_ == inEnd_) {
    inBegin_ = inEnd_ = 0;
    if (in_.size() > kInitialInBytes) {
      in_.resize(kInitialInBytes);
      in_.shrink_to_fit();
    }
  }
  return true;
}

void NetConnection::WatchIncomplete() {
  if (incompleteTimerArmed_ || incompleteSince_ == std::chrono::steady_clock::time_point{}) return;
  incompleteTimerArmed_ = true;
  incompleteTimer_.expires_at(incompleteSince_ + server_.IncompleteTimeout());
  incompleteTimer_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
    self->incompleteTimerArmed_ = false;
    if (!error) self->OnIncompleteTimer();
  });
}

void NetConnection::OnIncompleteTimer() {
  if (finished_ || incompleteSince_ == std::chrono::steady_clock::time_point{}) return;
  if (std::chrono::steady_clock::now() - incompleteSince_ < server_.IncompleteTimeout()) {
    WatchIncomplete();  // a later package began since the timer was set
    return;
  }
  wchar_t ip[20];
  const size_t have = inEnd_ - inBegin_;
  AfxLogWrite(AfxGetProgramLog(),
              L"INetModule::OnRead->package incomplete for %d s, connection closed.(ip=%s,have=%u,length=%u)",
              static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(server_.IncompleteTimeout()).count()),
              AfxIpToText(ipv4_, ip, 20), static_cast<unsigned>(have),
              have >= PACKAGE_HEADER_SIZE ? PackageLength(in_.data() + inBegin_) : 0u);
  CloseSocket();
}

void NetConnection::Deliver(BYTE* request) {
  // One reply buffer per thread: the callback fills it and Append copies it out before the next.
  thread_local std::vector<BYTE> reply(PACKAGE_BUFFER_SIZE);
  // A callback that writes no header sends nothing.
  std::memset(reply.data(), 0, PACKAGE_HEADER_SIZE);
  try {
    server_.Callback()->OnReceive(&server_, id_, request, reply.data());
  } catch (...) {
    AfxLogWrite(AfxGetProgramLog(), L"INetModule::OnReceive catch!!!(connection=%d)", id_);
  }
  if (CheckPackageHeader(reply.data(), PACKAGE_BUFFER_SIZE) == PackageHeaderCheck::Ok)
    Append(reply.data(), PackageLength(reply.data()));
}

bool NetConnection::Append(const BYTE* bytes, size_t count) {
  if (pending_.size() + count > kMaxPendingBytes) {
    wchar_t ip[20];
    AfxLogWrite(AfxGetProgramLog(), L"INetModule::Send->peer does not read, connection closed.(ip=%s)",
                AfxIpToText(ipv4_, ip, 20));
    CloseSocket();
    return false;
  }
  pending_.insert(pending_.end(), bytes, bytes + count);
  return true;
}

void NetConnection::WriteMore() {
  if (!writing_.empty() || !socket_.is_open()) return;
  if (pending_.empty()) {
    if (closing_) CloseSocket();
    return;
  }
  writing_.swap(pending_);
  boost::asio::async_write(socket_, boost::asio::buffer(writing_),
                           [self = shared_from_this()](const boost::system::error_code& error, size_t) {
                             self->writing_.clear();
                             if (error) {
                               self->CloseSocket();  // the read ends and finishes the connection
                               return;
                             }
                             try {
                               self->server_.Callback()->OnSent(&self->server_, self->id_);
                             } catch (...) {
                             }
                             self->WriteMore();
                           });
}

void NetConnection::Finish() {
  if (finished_) return;
  finished_ = true;
  incompleteTimer_.cancel();
  boost::system::error_code ignored;
  socket_.close(ignored);
  try {
    server_.Callback()->OnClose(&server_, id_);
  } catch (...) {
    AfxLogWrite(AfxGetProgramLog(), L"INetModule::OnClose catch!!!(connection=%d)", id_);
  }
  server_.Forget(id_);
}

}  // namespace merix_internal
