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

// Room for a large café's seats and consoles on one service, with descriptors to spare for the rest.
constexpr int kDefaultMaxConnections = 12000;
// Far above what one seat, console or agent opens; far below the service's limit.
constexpr int kDefaultMaxConnectionsPerIp = 64;
constexpr int kDefaultPackageTimeoutSeconds = 30;

// Lines about many peers at once are written at most this often.
constexpr auto kLogInterval = std::chrono::minutes(1);
// Addresses remembered as logged refused; more of them within a minute are refused unlogged.
constexpr size_t kMaxRefusalRecords = 1024;

}  // namespace

NetServer::~NetServer() { Stop(); }

void NetServer::Release() {
  Stop();
  delete this;
}

int NetServer::Start(WORD port, DWORD ipv4) {
  std::lock_guard control(m_control);
  if (!m_reactors.empty() || !m_callback) return EINVAL;
  std::vector<std::unique_ptr<Reactor>> reactors;
  for (size_t i = AfxNetModuleThreadCount(); i > 0; --i) reactors.push_back(std::make_unique<Reactor>());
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
  m_maxConnectionsPerIp = std::max(1, AfxGetConfigInt(L"config", L"maxconnectionsperip", kDefaultMaxConnectionsPerIp));
  m_incompleteTimeout =
      std::chrono::seconds(std::max(1, AfxGetConfigInt(L"config", L"packagetimeout", kDefaultPackageTimeoutSeconds)));
  {
    std::lock_guard lock(m_connectionsMutex);
    m_stopping = false;
  }
  m_overdueUnlogged = 0;
  m_overdueLoggedAt = {};
  m_refusalLoggedAt.clear();
  m_listening = std::move(listening);
  m_reactors = std::move(reactors);
  m_chooser = std::make_unique<LoopChooser>(m_reactors.size(), CoarseClock::now());
  m_acceptor = std::move(acceptor);
  m_retry = std::make_unique<boost::asio::steady_timer>(m_acceptor->get_executor());
  m_doorwayTimer = std::make_unique<boost::asio::steady_timer>(m_acceptor->get_executor());
  AcceptNext();
  m_threads.emplace_back([io = m_listening.get()] { io->run(); });
  for (auto& reactor : m_reactors) m_threads.emplace_back([loop = reactor.get()] { loop->Run(); });
  m_callback->OnStarted();
  return 0;
}

void NetServer::Stop() {
  std::lock_guard control(m_control);
  if (m_reactors.empty()) return;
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
    m_doorwayTimer->cancel();
    CloseDoorway();
    if (m_overdueUnlogged > 0) LogOverdue();
  });
  for (auto& connection : live) connection->Abort();
  live.clear();
  // Once every connection has finished (OnClose included) the loops end.
  for (auto& reactor : m_reactors) reactor->StopWhenIdle();
  for (auto& t : m_threads) t.join();
  m_threads.clear();
  m_retry.reset();
  m_doorwayTimer.reset();
  m_acceptor.reset();
  m_reactors.clear();
  m_chooser.reset();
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
  boost::system::error_code ignored;
  const DWORD ipv4 = Ipv4Of(socket.remote_endpoint(ignored));
  const Admission admission = Admit(ipv4);
  if (admission == Admission::Room) {
    WaitForFirstBytes(std::make_shared<Socket>(std::move(socket)), ipv4);
  } else {
    LogRefusal(admission, ipv4);  // the socket closes as it goes
  }
  AcceptNext();
}

NetServer::Admission NetServer::Admit(DWORD ipv4) {
  std::lock_guard lock(m_connectionsMutex);
  if (m_stopping) return Admission::Refused;
  if (m_counted >= m_maxConnections) {
    const bool first = !m_atLimit;
    m_atLimit = true;
    return first ? Admission::ServiceNowFull : Admission::Refused;
  }
  size_t& atAddress = m_countedByIpv4[ipv4];
  if (atAddress >= m_maxConnectionsPerIp) return Admission::AddressFull;
  ++atAddress;
  ++m_counted;
  return Admission::Room;
}

void NetServer::CountOut(DWORD ipv4) {
  const auto it = m_countedByIpv4.find(ipv4);
  if (it == m_countedByIpv4.end()) return;
  if (--it->second == 0) m_countedByIpv4.erase(it);
  --m_counted;
  if (m_counted < m_maxConnections) m_atLimit = false;
}

void NetServer::LogRefusal(Admission admission, DWORD ipv4) {
  wchar_t ip[20];
  if (admission == Admission::ServiceNowFull) {
    AfxLogWrite(AfxGetProgramLog(),
                L"INetModule::Accept->connection limit reached, new connections refused.(max=%d,ip=%s)",
                static_cast<int>(m_maxConnections), AfxIpToText(ipv4, ip, 20));
  } else if (admission == Admission::AddressFull && FirstRefusalThisMinute(ipv4)) {
    AfxLogWrite(AfxGetProgramLog(),
                L"INetModule::Accept->connection limit of one address reached, new connections refused.(max=%d,ip=%s)",
                static_cast<int>(m_maxConnectionsPerIp), AfxIpToText(ipv4, ip, 20));
  }
}

bool NetServer::FirstRefusalThisMinute(DWORD ipv4) {
  const auto now = Clock::now();
  const auto logged = m_refusalLoggedAt.find(ipv4);
  if (logged != m_refusalLoggedAt.end()) {
    if (now - logged->second < kLogInterval) return false;
    logged->second = now;
    return true;
  }
  if (m_refusalLoggedAt.size() >= kMaxRefusalRecords)
    std::erase_if(m_refusalLoggedAt, [now](const auto& record) { return now - record.second >= kLogInterval; });
  if (m_refusalLoggedAt.size() >= kMaxRefusalRecords) return false;
  m_refusalLoggedAt.emplace(ipv4, now);
  return true;
}

void NetServer::WaitForFirstBytes(std::shared_ptr<Socket> socket, DWORD ipv4) {
  const auto silent = m_doorway.insert(m_doorway.end(), Silent{socket, ipv4, Clock::now() + m_incompleteTimeout});
  // A receive that only peeks, not a bare wait: it also sees what arrived before it was asked.
  socket->async_receive(boost::asio::buffer(&m_peekByte, 1), Socket::message_peek,
                        [this, socket, silent](const boost::system::error_code& error, size_t count) {
                          // Closed meanwhile: it has left the doorway (its time ran out, or the module stops).
                          if (error == boost::asio::error::operation_aborted || !socket->is_open()) return;
                          OnFirstBytes(silent, error, count);
                        });
  WatchDoorway();
}

void NetServer::OnFirstBytes(Doorway::iterator silent, const boost::system::error_code& error, size_t count) {
  if (error || count == 0) {
    TurnAway(silent);  // closed before it said anything: the service never hears of it
    return;
  }
  const std::shared_ptr<Socket> socket = silent->socket;
  const DWORD ipv4 = silent->ipv4;
  m_doorway.erase(silent);
  boost::system::error_code ignored;
  socket->set_option(boost::asio::ip::tcp::no_delay(true), ignored);
  // From here on the connection lives on a thread of the pool.
  Reactor& home = ChooseHome();
  const int fd = socket->release(ignored);
  if (fd < 0) {
    std::lock_guard lock(m_connectionsMutex);
    CountOut(ipv4);
    return;
  }
  auto connection = std::make_shared<NetConnection>(*this, home, fd, m_nextId++, ipv4);
  {
    std::lock_guard lock(m_connectionsMutex);
    if (m_stopping) {
      CountOut(ipv4);
      return;  // the connection closes its descriptor as it goes
    }
    m_connections.emplace(connection->Id(), connection);
    home.Adopt();  // before Stop can see the connection: the loop outlives it
  }
  connection->Begin();
}

Reactor& NetServer::ChooseHome() {
  std::vector<LoopChooser::Load> loads;
  loads.reserve(m_reactors.size());
  for (const auto& reactor : m_reactors)
    loads.push_back({reactor->Connections(), reactor->BusyTime(), reactor->BatchSince()});
  return *m_reactors[m_chooser->Choose(loads, CoarseClock::now())];
}

void NetServer::TurnAway(Doorway::iterator silent) {
  boost::system::error_code ignored;
  silent->socket->close(ignored);
  {
    std::lock_guard lock(m_connectionsMutex);
    CountOut(silent->ipv4);
  }
  m_doorway.erase(silent);
}

void NetServer::WatchDoorway() {
  if (m_doorwayTimerArmed || m_doorway.empty()) return;
  m_doorwayTimerArmed = true;
  m_doorwayTimer->expires_at(m_doorway.front().deadline);
  m_doorwayTimer->async_wait([this](const boost::system::error_code& error) {
    m_doorwayTimerArmed = false;
    if (error) return;  // the module stops
    CloseOverdue();
    WatchDoorway();
  });
}

void NetServer::CloseOverdue() {
  const auto now = Clock::now();
  while (!m_doorway.empty() && m_doorway.front().deadline <= now) {
    m_lastOverdueIpv4 = m_doorway.front().ipv4;
    TurnAway(m_doorway.begin());
    ++m_overdueUnlogged;
  }
  if (m_overdueUnlogged > 0 && (m_overdueLoggedAt == Clock::time_point{} || now - m_overdueLoggedAt >= kLogInterval))
    LogOverdue();
}

void NetServer::LogOverdue() {
  wchar_t ip[20];
  AfxLogWrite(AfxGetProgramLog(),
              L"INetModule::Accept->nothing received within %d s, connections closed.(count=%d,lastip=%s)",
              static_cast<int>(m_incompleteTimeout.count()), m_overdueUnlogged, AfxIpToText(m_lastOverdueIpv4, ip, 20));
  m_overdueUnlogged = 0;
  m_overdueLoggedAt = Clock::now();
}

void NetServer::CloseDoorway() {
  boost::system::error_code ignored;
  std::lock_guard lock(m_connectionsMutex);
  for (const Silent& silent : m_doorway) {
    silent.socket->close(ignored);
    CountOut(silent.ipv4);
  }
  m_doorway.clear();
}

std::shared_ptr<NetConnection> NetServer::Find(SOCKET id) {
  if (NetConnection* delivering = NetConnection::Delivering(); delivering && delivering->Id() == id)
    return delivering->shared_from_this();
  std::lock_guard lock(m_connectionsMutex);
  auto it = m_connections.find(id);
  return it == m_connections.end() ? nullptr : it->second;
}

DWORD NetServer::Ipv4Of(const boost::asio::ip::tcp::endpoint& remote) {
  DWORD ipv4 = 0;
  if (remote.address().is_v4()) std::memcpy(&ipv4, remote.address().to_v4().to_bytes().data(), 4);
  return ipv4;
}

void NetServer::GiveBackPlace(DWORD ipv4) {
  std::lock_guard lock(m_connectionsMutex);
  CountOut(ipv4);
}

void NetServer::Forget(SOCKET id) {
  std::lock_guard lock(m_connectionsMutex);
  m_connections.erase(id);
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

// A thread per two cores, two to four: room for a busy service to spread over, and for new
// connections to go past a loop that a slow callback holds; a café's load needs no more.
size_t AfxNetModuleThreadCount() { return std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 2, 4); }

bool AfxCreateINetModule(merix::INetModule** module) {
  if (!module) return false;
  *module = new merix_internal::NetServer;
  return true;
}
