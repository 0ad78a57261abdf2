#include "net_server.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <boost/asio/post.hpp>

#include <merix/config.h>
#include <merix/log.h>
#include <merix/text.h>

namespace merix_internal {
namespace {

// A thread per two cores, two to four: each thread also carries its share of connections that
// only open and close, so more of them keep an honest seat's wait short while peers churn
// (bench_hub_soak, bench_voice_load); a café's load needs no more.
size_t ThreadCount() { return std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 2, 4); }

// Room for a large café's seats and consoles on one service, with descriptors to spare for the rest.
constexpr int kDefaultMaxConnections = 12000;
constexpr int kDefaultPackageTimeoutSeconds = 30;

}  // namespace

NetServer::~NetServer() { Stop(); }

void NetServer::Release() {
  Stop();
  delete this;
}

int NetServer::Start(WORD port, DWORD ipv4) {
  std::lock_guard control(m_control);
  if (!m_contexts.empty() || !m_callback) return EINVAL;
  std::vector<std::unique_ptr<boost::asio::io_context>> contexts;
  for (size_t i = ThreadCount(); i > 0; --i) {
    contexts.push_back(std::make_unique<boost::asio::io_context>(1));
    // A socket object makes its thread's reactor (epoll, eventfd, timer descriptors) now rather than
    // with the first connection: the module's own descriptors stay the same from start to stop.
    Socket{*contexts.back()};
  }
  auto listening = std::make_unique<boost::asio::io_context>(1);
  auto acceptor = std::make_unique<boost::asio::ip::tcp::acceptor>(*listening);
  boost::asio::ip::address_v4::bytes_type bytes;
  std::memcpy(bytes.data(), &ipv4, 4);
  const boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v4(bytes), port);
  boost::system::error_code error;
  acceptor->open(endpoint.protocol(), error);
  if (!error) acceptor->set_option(boost::asio::socket_base::reuse_address(true), error);
  if (!error) acceptor->bind(endpoint, error);
  if (!error) acceptor->listen(boost::asio::socket_base::max_listen_connections, error);
  if (error) return error.value() ? error.value() : EINVAL;

  m_port = acceptor->local_endpoint().port();
  m_maxConnections = std::max(1, AfxGetConfigInt(L"config", L"maxconnections", kDefaultMaxConnections));
  m_incompleteTimeout =
      std::chrono::seconds(std::max(1, AfxGetConfigInt(L"config", L"packagetimeout", kDefaultPackageTimeoutSeconds)));
  {
    std::lock_guard lock(m_connectionsMutex);
    m_stopping = false;
  }
  m_listening = std::move(listening);
  m_contexts = std::move(contexts);
  m_acceptor = std::move(acceptor);
  m_retry = std::make_unique<boost::asio::steady_timer>(m_acceptor->get_executor());
  for (auto& context : m_contexts) m_work.emplace_back(context->get_executor());
  AcceptNext();
  m_threads.emplace_back([io = m_listening.get()] { io->run(); });
  for (auto& context : m_contexts) m_threads.emplace_back([io = context.get()] { io->run(); });
  m_callback->OnStarted();
  return 0;
}

void NetServer::Stop() {
  std::lock_guard control(m_control);
  if (m_contexts.empty()) return;
  std::vector<std::shared_ptr<NetConnection>> live;
  {
    std::lock_guard lock(m_connectionsMutex);
    m_stopping = true;
    for (auto& [id, connection] : m_connections) live.push_back(connection);
  }
  boost::asio::post(m_acceptor->get_executor(), [this] {
    boost::system::error_code ignored;
    m_acceptor->close(ignored);
    m_retry->cancel();
    CloseDoorway();
  });
  for (auto& connection : live) connection->Abort();
  live.clear();
  // Once every connection has finished (OnClose included) the threads run out of work.
  m_work.clear();
  for (auto& t : m_threads) t.join();
  m_threads.clear();
  m_retry.reset();
  m_acceptor.reset();
  m_contexts.clear();
  m_listening.reset();
  m_port = 0;
}

void NetServer::AcceptNext() {
  m_acceptor->async_accept(*m_listening, [this](const boost::system::error_code& error, Socket socket) {
    OnAccepted(error, std::move(socket));
  });
}

void NetServer::OnAccepted(const boost::system::error_code& error, Socket socket) {
  if (error == boost::asio::error::operation_aborted || !m_acceptor->is_open()) return;
  if (error) {
    // Out of descriptors or a connection that died in the backlog: try again shortly.
    AfxLogWrite(AfxGetProgramLog(), L"INetModule::Accept fail!!!(err=%d)", error.value());
    m_retry->expires_after(std::chrono::milliseconds(100));
    m_retry->async_wait([this](const boost::system::error_code& e) {
      if (!e && m_acceptor->is_open()) AcceptNext();
    });
    return;
  }
  bool limitReached = false;
  bool room = false;
  {
    std::lock_guard lock(m_connectionsMutex);
    if (m_connections.size() + m_doorway.size() >= m_maxConnections) {
      limitReached = !m_atLimit;
      m_atLimit = true;
    } else {
      room = !m_stopping;
    }
  }
  if (limitReached) {
    boost::system::error_code ignored;
    const auto remote = socket.remote_endpoint(ignored);
    wchar_t ip[20];
    AfxLogWrite(AfxGetProgramLog(),
                L"INetModule::Accept->connection limit reached, new connections refused.(max=%d,ip=%s)",
                static_cast<int>(m_maxConnections), AfxIpToText(Ipv4Of(remote), ip, 20));
  }
  if (room) WaitForFirstBytes(std::make_shared<Socket>(std::move(socket)));
  AcceptNext();
}

void NetServer::WaitForFirstBytes(const std::shared_ptr<Socket>& socket) {
  m_doorway.insert(socket);
  // A receive that only peeks, not a bare wait: it also sees what arrived before it was asked.
  socket->async_receive(
      boost::asio::buffer(&m_peekByte, 1), Socket::message_peek,
      [this, socket](const boost::system::error_code& error, size_t count) { OnFirstBytes(socket, error, count); });
}

void NetServer::OnFirstBytes(const std::shared_ptr<Socket>& socket, const boost::system::error_code& error,
                             size_t count) {
  if (error == boost::asio::error::operation_aborted) return;  // the module stops
  m_doorway.erase(socket);
  boost::system::error_code ignored;
  if (error || count == 0) {
    socket->close(ignored);  // closed before it said anything: the service never hears of it
    return;
  }
  socket->set_option(boost::asio::ip::tcp::no_delay(true), ignored);
  const DWORD ipv4 = Ipv4Of(socket->remote_endpoint(ignored));
  // From here on the connection lives on a thread of the pool.
  boost::asio::io_context& home = *m_contexts[m_nextContext++ % m_contexts.size()];
  const int fd = socket->release(ignored);
  if (fd < 0) return;
  Socket moved(home);
  moved.assign(boost::asio::ip::tcp::v4(), fd, ignored);
  if (ignored) {
    ::close(fd);
    return;
  }
  auto connection = std::make_shared<NetConnection>(*this, std::move(moved), m_nextId++, ipv4);
  {
    std::lock_guard lock(m_connectionsMutex);
    if (m_stopping) return;
    m_connections.emplace(connection->Id(), connection);
  }
  connection->Begin();
}

void NetServer::CloseDoorway() {
  boost::system::error_code ignored;
  for (const auto& socket : m_doorway) socket->close(ignored);
  m_doorway.clear();
}

std::shared_ptr<NetConnection> NetServer::Find(SOCKET id) {
  std::lock_guard lock(m_connectionsMutex);
  auto it = m_connections.find(id);
  return it == m_connections.end() ? nullptr : it->second;
}

DWORD NetServer::Ipv4Of(const boost::asio::ip::tcp::endpoint& remote) {
  DWORD ipv4 = 0;
  if (remote.address().is_v4()) std::memcpy(&ipv4, remote.address().to_v4().to_bytes().data(), 4);
  return ipv4;
}

void NetServer::Forget(SOCKET id) {
  std::lock_guard lock(m_connectionsMutex);
  m_connections.erase(id);
  if (m_connections.size() < m_maxConnections) m_atLimit = false;
}

bool NetServer::GetConnInfo(SOCKET connection, SOCKET* socket, DWORD* ipv4) {
  auto c = Find(connection);
  if (!c) return false;
  if (socket) *socket = c->Id();
  if (ipv4) *ipv4 = c->Ipv4();
  return true;
}

bool NetServer::Send(SOCKET connection, const void* bytes, DWORD length) {
  auto c = Find(connection);
  if (!c || (!bytes && length)) return false;
  const auto* begin = static_cast<const BYTE*>(bytes);
  c->Queue(std::vector<BYTE>(begin, begin + length));
  return true;
}

bool NetServer::Close(SOCKET connection) {
  auto c = Find(connection);
  if (!c) return false;
  c->Shutdown();
  return true;
}

}  // namespace merix_internal

bool AfxCreateINetModule(merix::INetModule** module) {
  if (!module) return false;
  *module = new merix_internal::NetServer;
  return true;
}
