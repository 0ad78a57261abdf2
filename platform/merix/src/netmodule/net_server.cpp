#include "net_server.h"

#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include <boost/asio/post.hpp>

#include <merix/config.h>
#include <merix/descriptors.h>
#include <merix/log.h>
#include <merix/text.h>

#include "heap_trim.h"

namespace merix_internal {
namespace {

// Room for a large café's seats and consoles on one service, with descriptors to spare for the rest.
constexpr int kDefaultMaxConnections = 12000;
// A seat holds one or two links to a service, the front desk's PC the most: the console's three
// to the cloud service (its workers, the fee-evasion page, a logon), its updater's and the billing
// agent's. Eight leaves room for links still closing, and keeps what a seat with the café's 254
// addresses can hold, in the hub and in the kernel, to 2,032 connections a service.
constexpr int kDefaultMaxConnectionsPerIp = 8;
constexpr int kDefaultPackageTimeoutSeconds = 30;
// Memory for replies waiting for their reader and packages still arriving, beyond each
// connection's allowance: with the allowances of 12,000 connections and what connections closed
// for newcomers still hold (at most the budget again), some 110 MB a module.
constexpr int kDefaultBufferBudgetMib = 32;

// Connections a door hands in at once before the others have their turn.
constexpr int kAcceptsPerTurn = 64;
// Connections the known addresses' door queues: each may hold its wide window's bytes before it is
// taken, and a service has a few known peers, whose door has the first turn.
constexpr int kKnownDoorQueue = 16;

// How often the addresses whose connections the system turns away are looked at again while any
// address is counted (syn_gate.h).
constexpr auto kGateLookEvery = std::chrono::milliseconds(100);
// Putting the filter on costs a compile on every door and a flush of every core's address cache,
// so it goes on at most this often, with every address that joined or left the list since.
constexpr auto kGateRenewAtMostEvery = std::chrono::milliseconds(250);
// The crowd's doors: one program serves the whole group, cheap to renew, and until the addresses
// of a crowd that has just come are in it they fill the others' door, where seats wait.
constexpr auto kSteerAtMostEvery = std::chrono::milliseconds(5);
// How often the crowd is looked at for addresses to forget.
constexpr auto kForgetCrowdEvery = std::chrono::seconds(1);

// Lines about many peers at once are written at most this often.
constexpr auto kLogInterval = std::chrono::minutes(1);

using ReusePort = boost::asio::detail::socket_option::boolean<SOL_SOCKET, SO_REUSEPORT>;

// Opens the acceptor and binds it; shared, it may share the port with other such sockets, and the
// connections it accepts get their send buffer's size and no-delay from it.
void Bind(boost::asio::ip::tcp::acceptor& acceptor, const boost::asio::ip::tcp::endpoint& endpoint, bool shared,
          boost::system::error_code& error) {
  acceptor.open(endpoint.protocol(), error);
  if (!error) acceptor.set_option(boost::asio::socket_base::reuse_address(true), error);
  if (!error && shared) acceptor.set_option(ReusePort(true), error);
  if (!error && shared)
    acceptor.set_option(boost::asio::socket_base::send_buffer_size(ReceiveWindows::kNarrowBytes), error);
  // Accepted sockets take it from the door: replies go out as they are written.
  if (!error && shared) acceptor.set_option(boost::asio::ip::tcp::no_delay(true), error);
  if (!error) acceptor.bind(endpoint, error);
}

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
  boost::asio::ip::address_v4::bytes_type bytes;
  std::memcpy(bytes.data(), &ipv4, 4);
  boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v4(bytes), port);
  std::vector<Door> doors;
  if (const int error = OpenDoors(*listening, endpoint, doors)) return error;
  m_port = endpoint.port();
  m_poolMember = DescriptorPool::Process().Join(
      [this](size_t newcomerHeld, DWORD newcomerIpv4) { return GiveWayToAnotherService(newcomerHeld, newcomerIpv4); });
  m_maxConnections = MaxConnections();
  m_maxConnectionsPerIp = std::max(1, AfxGetConfigInt(L"config", L"maxconnectionsperip", kDefaultMaxConnectionsPerIp));
  m_packageTimeout =
      std::chrono::seconds(std::max(1, AfxGetConfigInt(L"config", L"packagetimeout", kDefaultPackageTimeoutSeconds)));
  m_budget = std::make_unique<BufferBudget>(
      size_t(std::max(1, AfxGetConfigInt(L"config", L"bufferbudget", kDefaultBufferBudgetMib))) << 20);
  {
    std::lock_guard lock(m_connectionsMutex);
    m_stopping = false;
    m_atLimit = false;
    m_places = std::make_unique<Places>(m_maxConnections, m_maxConnectionsPerIp);
  }
  m_overdueUnlogged = 0;
  m_overdueLoggedAt = {};
  m_logGate.Clear();
  m_listening = std::move(listening);
  m_reactors = std::move(reactors);
  m_chooser = std::make_unique<LoopChooser>(m_reactors.size(), CoarseClock::now());
  m_doors = std::move(doors);
  m_doorwayTimer = std::make_unique<boost::asio::steady_timer>(*m_listening);
  m_trimTimer = std::make_unique<boost::asio::steady_timer>(*m_listening);
  m_gateTimer = std::make_unique<boost::asio::steady_timer>(*m_listening);
  m_crowdTimer = std::make_unique<boost::asio::steady_timer>(*m_listening);
  m_synGate = SynGate();
  m_doorsClosed = false;
  m_gateChanged = false;
  m_gateRenewedAt = {};
  m_crowdDoors = CrowdDoors();
  m_crowdChanged = false;
  m_crowdSteeredAt = {};
  m_crowdForgotAt = {};
  {
    std::lock_guard lock(m_knownMutex);
    m_crowdDoors.Know(m_knownAddresses);
    m_knownListener = m_listening.get();
  }
  // Until a crowd is known every connection but the known addresses' waits at the crowd's doors.
  if (!CrowdDoors::Apply(m_doors.front().acceptor->native_handle(), {}, m_crowdDoors.Known(), kDoors))
    AfxLogWrite(
        AfxGetProgramLog(),
        L"INetModule::Start->the doors cannot tell a crowd's connections from others, all wait together.(err=%d)",
        errno);
  for (Door& door : m_doors) AcceptNext(door);
  LookForHeapTrim();
  // Named, so that a look at the process's threads tells which does what.
  m_threads.emplace_back([io = m_listening.get()] {
    pthread_setname_np(pthread_self(), "net-accept");
    io->run();
  });
  for (auto& reactor : m_reactors)
    m_threads.emplace_back([loop = reactor.get()] {
      pthread_setname_np(pthread_self(), "net-loop");
      loop->Run();
    });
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
  {
    std::lock_guard lock(m_knownMutex);
    m_knownListener = nullptr;
  }
  boost::asio::post(*m_listening, [this] {
    m_doorsClosed = true;
    boost::system::error_code ignored;
    for (Door& door : m_doors) {
      door.acceptor->close(ignored);
      door.retry->cancel();
    }
    m_doorwayTimer->cancel();
    m_trimTimer->cancel();
    m_gateTimer->cancel();
    m_crowdTimer->cancel();
    CloseDoorway();
    if (m_overdueUnlogged > 0) LogOverdue();
  });
  for (auto& connection : live) connection->Abort();
  live.clear();
  // Once every connection has finished (OnClose included) the loops end.
  for (auto& reactor : m_reactors) reactor->StopWhenIdle();
  for (auto& t : m_threads) t.join();
  m_threads.clear();
  m_doorwayTimer.reset();
  m_trimTimer.reset();
  m_gateTimer.reset();
  m_crowdTimer.reset();
  m_doors.clear();
  m_reactors.clear();
  m_chooser.reset();
  DescriptorPool::Process().Leave(m_poolMember);  // every place is given back
  m_listening.reset();
  m_port = 0;
}

int NetServer::OpenDoors(boost::asio::io_context& listening, boost::asio::ip::tcp::endpoint& endpoint,
                         std::vector<Door>& doors) {
  boost::system::error_code error;
  {
    // The doors share the port with any socket of this user that allows it: a bind that does not
    // allow it first tells whether another program listens there, as a single socket's bind would.
    boost::asio::ip::tcp::acceptor probe(listening);
    Bind(probe, endpoint, false, error);
    if (!error) endpoint.port(probe.local_endpoint(error).port());
  }
  for (int i = 0; i < kDoors && !error; ++i) {
    const bool known = i == CrowdDoors::kKnownDoor;
    Door door{std::make_unique<boost::asio::ip::tcp::acceptor>(listening),
              std::make_unique<boost::asio::steady_timer>(listening),
              known ? ReceiveWindows::Door::Known : ReceiveWindows::Door::Other};
    Bind(*door.acceptor, endpoint, true, error);
    // Before the listen: the window a connection offers, and its scale, are agreed at its handshake.
    if (!error)
      door.acceptor->set_option(boost::asio::socket_base::receive_buffer_size(known ? ReceiveWindows::kKnownBytes
                                                                                    : ReceiveWindows::kStrangerBytes),
                                error);
    if (!error)
      door.acceptor->listen(known ? kKnownDoorQueue : boost::asio::socket_base::max_listen_connections, error);
    if (!error) door.acceptor->non_blocking(true, error);
    doors.push_back(std::move(door));
  }
  return error ? (error.value() ? error.value() : EINVAL) : 0;
}

// Errors after which the next connection may be taken at once: an interrupted call, or one that
// accept passes on from a connection that failed while it waited (accept(2)).
bool NetServer::TakeNextAtOnce(int error) {
  switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

void NetServer::AcceptNext(Door& door) {
  door.acceptor->async_wait(boost::asio::ip::tcp::acceptor::wait_read,
                            [this, &door](const boost::system::error_code& error) { OnDoorReady(door, error); });
}

// Takes what waits at the door with bare calls: the peer's address comes with the accept and the
// socket is non-blocking from it, so a connection that has spoken already, as nearly every one
// has by the time it is taken, costs an accept and a peek before its loop has it.
NetServer::Turn NetServer::TakeAt(Door& door, int& error) {
  for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int fd = accept4(door.acceptor->native_handle(), reinterpret_cast<sockaddr*>(&peer), &size,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      Take(fd, peer.sin_family == AF_INET ? peer.sin_addr.s_addr : 0, door.windows);
      continue;
    }
    error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) return Turn::Emptied;
    if (!TakeNextAtOnce(error)) return Turn::Failed;
  }
  return Turn::Full;
}

void NetServer::OnDoorReady(Door& door, const boost::system::error_code& error) {
  if (error == boost::asio::error::operation_aborted || !door.acceptor->is_open()) return;
  int failure = 0;
  // The known addresses' door has a turn before each turn of another, and the others' before each
  // of the crowd's; their own waits see to what fails there.
  Door& known = m_doors[CrowdDoors::kKnownDoor];
  Door& others = m_doors[CrowdDoors::kOthersDoor];
  if (&door != &known) TakeAt(known, failure);
  if (&door != &known && &door != &others) TakeAt(others, failure);
  switch (TakeAt(door, failure)) {
    case Turn::Emptied:
      AcceptNext(door);
      return;
    case Turn::Full:
      // The other doors and the doorway have their turns before this one goes on.
      boost::asio::post(*m_listening, [this, &door] { OnDoorReady(door, {}); });
      return;
    case Turn::Failed:
      // Out of descriptors or of the kernel's memory: try again shortly, taking what waits by then.
      AfxLogNoise(AfxGetProgramLog(), L"INetModule::Accept fail!!!(err=%d)", failure);
      door.retry->expires_after(std::chrono::milliseconds(100));
      door.retry->async_wait([this, &door](const boost::system::error_code& e) {
        if (!e) OnDoorReady(door, {});
      });
      return;
  }
}

void NetServer::Take(int fd, DWORD ipv4, ReceiveWindows::Door door) {
  const std::optional<SOCKET> next = NextIdFor(ipv4);
  if (!next) {
    LogRefusal(Places::Verdict::AddressFull, ipv4);
    NoteRefusalAtLimit(ipv4);
  }
  if (!next || !Admit(*next, ipv4)) {
    ::close(fd);
    return;
  }
  const SOCKET id = *next;
  char byte;
  const ssize_t peeked = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked > 0) {
    HandOver(id, fd, ipv4, door);
  } else if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    auto socket = std::make_shared<Socket>(*m_listening);
    boost::system::error_code error;
    socket->assign(boost::asio::ip::tcp::v4(), fd, error);
    if (error) {
      ::close(fd);
      GiveBackPlace(id);
      return;
    }
    WaitForFirstBytes(std::move(socket), id, ipv4, door);
  } else {
    ::close(fd);  // gone before it said anything: the service never hears of it
    GiveBackPlace(id);
  }
}

size_t NetServer::MaxConnections() const {
  const size_t configured = std::max(1, AfxGetConfigInt(L"config", L"maxconnections", kDefaultMaxConnections));
  const size_t most = DescriptorPool::Process().Most();
  if (configured <= most) return configured;
  AfxLogWrite(AfxGetProgramLog(),
              L"INetModule::Start->maxconnections %d is beyond what this service may hold of the descriptors the "
              L"process may open, %d taken.(limit=%d,reserve=%d)",
              static_cast<int>(configured), static_cast<int>(most), static_cast<int>(AfxDescriptorLimit()),
              static_cast<int>(AfxOwnDescriptorReserve(AfxDescriptorLimit())));
  return most;
}

bool NetServer::Admit(SOCKET id, DWORD ipv4) {
  // Each connection holds one of the process's descriptors from here until its socket is closed.
  DescriptorPool& pool = DescriptorPool::Process();
  const bool spare = pool.TakeOne(m_poolMember);
  bool otherGaveWay = false;
  if (!spare) {
    bool room = false;
    size_t mine = 0;
    {
      std::lock_guard lock(m_connectionsMutex);
      room = m_places->HasRoomFor(ipv4);
      mine = m_places->HeldBy(ipv4);
    }
    // All are held: a newcomer may only take the place of a connection closed for it, here or in
    // the other service, from the overdraft while that one is still open.
    if (!pool.TakeOverdraft(m_poolMember, Places::HoldsFew(mine + 1))) {
      LogRefusal(Places::Verdict::Full, ipv4);
      return false;
    }
    otherGaveWay = room && pool.TakeBack(m_poolMember, mine, ipv4);
  }
  Places::Admission admission{Places::Verdict::Full};
  std::shared_ptr<NetConnection> victim;
  bool stopping = false;
  {
    std::lock_guard lock(m_connectionsMutex);
    stopping = m_stopping;
    if (!stopping) admission = m_places->Take(id, ipv4, CoarseClock::now(), spare || otherGaveWay);
    if (admission.verdict == Places::Verdict::Evicting) {
      if (const auto it = m_connections.find(admission.victim); it != m_connections.end()) victim = it->second;
    }
  }
  const bool admitted =
      !stopping && (admission.verdict == Places::Verdict::Room || admission.verdict == Places::Verdict::Evicting);
  if (!admitted) pool.GiveOne(m_poolMember);
  if (stopping) return false;
  switch (admission.verdict) {
    case Places::Verdict::Room:
      return true;
    case Places::Verdict::Evicting:
      if (victim) {
        victim->Abort();
      } else if (const auto silent = m_doorway.find(admission.victim); silent != m_doorway.end()) {
        TurnAway(silent);
      }
      LogEviction(admission, ipv4);
      return true;
    default:
      LogRefusal(admission.verdict, ipv4);
      return false;
  }
}

bool NetServer::GiveWayToAnotherService(size_t newcomerHeld, DWORD newcomerIpv4) {
  Places::Admission admission{Places::Verdict::Full};
  std::shared_ptr<NetConnection> victim;
  {
    std::lock_guard lock(m_connectionsMutex);
    if (m_stopping) return false;
    admission = m_places->GiveWay(newcomerHeld);
    if (admission.verdict != Places::Verdict::Evicting) return false;
    if (const auto it = m_connections.find(admission.victim); it != m_connections.end()) {
      victim = it->second;
    } else {
      // The doorway is the listener's; it still runs, the module not stopping.
      boost::asio::post(*m_listening, [this, id = admission.victim] {
        if (const auto silent = m_doorway.find(id); silent != m_doorway.end()) {
          TurnAway(silent);
        } else if (const auto left = Find(id)) {
          left->Abort();  // its first bytes came meanwhile
        }
      });
    }
  }
  if (victim) victim->Abort();
  LogEviction(admission, newcomerIpv4);
  return true;
}

void NetServer::LogEviction(const Places::Admission& admission, DWORD newcomerIpv4) {
  if (!m_logGate.Admit(AddressLogGate::Line::Evicted, admission.victimIpv4)) return;
  wchar_t ip[20], newcomer[20];
  AfxLogNoise(AfxGetProgramLog(),
              L"INetModule::Accept->connection limit reached, the longest idle connection of the address holding the "
              L"most closed for a newcomer.(ip=%s,newcomer=%s)",
              AfxIpToText(admission.victimIpv4, ip, 20), AfxIpToText(newcomerIpv4, newcomer, 20));
}

void NetServer::LogRefusal(Places::Verdict verdict, DWORD ipv4) {
  wchar_t ip[20];
  if (verdict == Places::Verdict::Full) {
    {
      std::lock_guard lock(m_connectionsMutex);
      if (m_atLimit) return;  // once each time the limit is reached
      m_atLimit = true;
    }
    // And at most once a minute, however often peers make room and fill it again.
    if (!m_logGate.Admit(AddressLogGate::Line::Full, 0)) return;
    AfxLogNoise(AfxGetProgramLog(),
                L"INetModule::Accept->connection limit reached, new connections refused.(max=%d,ip=%s)",
                static_cast<int>(m_maxConnections), AfxIpToText(ipv4, ip, 20));
  } else if (verdict == Places::Verdict::AddressFull && m_logGate.Admit(AddressLogGate::Line::AddressFull, ipv4)) {
    AfxLogNoise(AfxGetProgramLog(),
                L"INetModule::Accept->connection limit of one address reached, new connections refused.(max=%d,ip=%s)",
                static_cast<int>(m_maxConnectionsPerIp), AfxIpToText(ipv4, ip, 20));
  }
}

void NetServer::WaitForFirstBytes(std::shared_ptr<Socket> socket, SOCKET id, DWORD ipv4, ReceiveWindows::Door door) {
  const auto silent =
      m_doorway.try_emplace(m_doorway.end(), id, Silent{socket, ipv4, door, Clock::now() + m_packageTimeout});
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
  const SOCKET id = silent->first;
  const std::shared_ptr<Socket> socket = silent->second.socket;
  const DWORD ipv4 = silent->second.ipv4;
  const ReceiveWindows::Door door = silent->second.door;
  m_doorway.erase(silent);
  boost::system::error_code ignored;
  const int fd = socket->release(ignored);
  if (fd < 0) {
    GiveBackPlace(id);
    return;
  }
  HandOver(id, fd, ipv4, door);
}

void NetServer::HandOver(SOCKET id, int fd, DWORD ipv4, ReceiveWindows::Door door) {
  // From here on the connection lives on a thread of the pool.
  std::unique_lock lock(m_connectionsMutex);
  if (m_stopping) {
    lock.unlock();
    ::close(fd);
    GiveBackPlace(id);
    return;
  }
  const size_t home = ChooseHome(ipv4);
  auto connection = std::make_shared<NetConnection>(*this, *m_reactors[home], fd, id, ipv4, m_places->LastActive(id));
  m_places->Settle(id, home);
  m_connections.emplace(id, connection);
  m_reactors[home]->Adopt();  // before Stop can see the connection: the loop outlives it
  // A seat's or a console's link is served before the backlog that a crowd of other addresses
  // keeps on the loop.
  const bool fewFromAddress = Places::HoldsFew(m_places->HeldBy(ipv4));
  lock.unlock();
  connection->Begin(fewFromAddress, door);
}

size_t NetServer::ChooseHome(DWORD ipv4) {
  if (const std::optional<size_t> loop = m_places->LoopOf(ipv4)) return *loop;
  std::vector<LoopChooser::Load> loads;
  loads.reserve(m_reactors.size());
  for (const auto& reactor : m_reactors)
    loads.push_back({reactor->Connections(), reactor->BusyTime(), reactor->BatchSince()});
  return m_chooser->Choose(loads, CoarseClock::now());
}

void NetServer::TurnAway(Doorway::iterator silent) {
  boost::system::error_code ignored;
  silent->second.socket->close(ignored);
  GiveBackPlace(silent->first);
  m_doorway.erase(silent);
}

void NetServer::WatchDoorway() {
  if (m_doorsClosed || m_doorwayTimerArmed || m_doorway.empty()) return;
  m_doorwayTimerArmed = true;
  m_doorwayTimer->expires_at(m_doorway.begin()->second.deadline);
  m_doorwayTimer->async_wait([this](const boost::system::error_code& error) {
    m_doorwayTimerArmed = false;
    if (error) return;  // the module stops
    CloseOverdue();
    WatchDoorway();
  });
}

void NetServer::CloseOverdue() {
  const auto now = Clock::now();
  while (!m_doorway.empty() && m_doorway.begin()->second.deadline <= now) {
    m_lastOverdueIpv4 = m_doorway.begin()->second.ipv4;
    TurnAway(m_doorway.begin());
    ++m_overdueUnlogged;
  }
  if (m_overdueUnlogged > 0 && (m_overdueLoggedAt == Clock::time_point{} || now - m_overdueLoggedAt >= kLogInterval))
    LogOverdue();
}

void NetServer::LogOverdue() {
  wchar_t ip[20];
  AfxLogNoise(AfxGetProgramLog(),
              L"INetModule::Accept->nothing received within %d s, connections closed.(count=%d,lastip=%s)",
              static_cast<int>(m_packageTimeout.count()), m_overdueUnlogged, AfxIpToText(m_lastOverdueIpv4, ip, 20));
  m_overdueUnlogged = 0;
  m_overdueLoggedAt = Clock::now();
}

void NetServer::NoteRefusalAtLimit(DWORD ipv4) {
  if (m_synGate.Refused(ipv4, SynGate::Clock::now())) {
    m_gateChanged = true;
    LogGated(ipv4);
  }
  LookAtGateSoon();
  const auto now = Clock::now();
  if (m_crowdDoors.Refused(ipv4, now)) m_crowdChanged = true;
  // A crowd's refusals come thick and fast: the next one after the program is due renews it.
  if (m_crowdChanged && now - m_crowdSteeredAt >= kSteerAtMostEvery) SteerCrowd();
  SteerCrowdSoon();
}

void NetServer::LookAtGateSoon() {
  if (m_doorsClosed || m_gateTimerArmed || (!m_synGate.Watching() && !m_gateChanged))
    return;  // a change waits to go on
  m_gateTimerArmed = true;
  m_gateTimer->expires_after(kGateLookEvery);
  m_gateTimer->async_wait([this](const boost::system::error_code& error) {
    m_gateTimerArmed = false;
    if (!error) LookAtGate();
  });
}

void NetServer::LookAtGate() {
  {
    std::lock_guard lock(m_connectionsMutex);
    if (m_synGate.Reopen([&](DWORD ipv4) { return m_places->HoldsAll(ipv4); }, SynGate::Clock::now()))
      m_gateChanged = true;
  }
  if (m_gateChanged && Clock::now() - m_gateRenewedAt >= kGateRenewAtMostEvery) ApplySynGate();
  LookAtGateSoon();
}

void NetServer::ApplySynGate() {
  for (Door& door : m_doors) SynGate::Apply(door.acceptor->native_handle(), m_synGate.Closed());
  m_gateChanged = false;
  m_gateRenewedAt = Clock::now();
}

void NetServer::SteerCrowdSoon() {
  if (m_doorsClosed || m_crowdTimerArmed || (!m_crowdChanged && m_crowdDoors.Empty())) return;
  m_crowdTimerArmed = true;
  // A change not on yet goes on within 5 ms; one that comes while the timer waits for the crowd's
  // look goes on with the next refusal once due, or with the look.
  m_crowdTimer->expires_after(m_crowdChanged ? kSteerAtMostEvery : kForgetCrowdEvery);
  m_crowdTimer->async_wait([this](const boost::system::error_code& error) {
    m_crowdTimerArmed = false;
    if (!error && !m_doorsClosed) LookAtCrowd();
  });
}

void NetServer::LookAtCrowd() {
  const auto now = Clock::now();
  if (now - m_crowdForgotAt >= kForgetCrowdEvery) {
    m_crowdForgotAt = now;
    if (m_crowdDoors.Forget(now)) m_crowdChanged = true;
  }
  if (m_crowdChanged) SteerCrowd();
  SteerCrowdSoon();
}

void NetServer::SteerCrowd() {
  CrowdDoors::Apply(m_doors.front().acceptor->native_handle(), m_crowdDoors.Crowd(), m_crowdDoors.Known(), kDoors);
  m_crowdChanged = false;
  m_crowdSteeredAt = Clock::now();
}

void NetServer::SetKnownAddresses(const DWORD* ipv4, size_t count) {
  std::lock_guard lock(m_knownMutex);
  m_knownAddresses.assign(ipv4, ipv4 + count);
  if (m_knownListener) boost::asio::post(*m_knownListener, [this] { TakeKnownAddresses(); });
}

void NetServer::TakeKnownAddresses() {
  if (m_doorsClosed) return;
  std::vector<DWORD> known;
  {
    std::lock_guard lock(m_knownMutex);
    known = m_knownAddresses;
  }
  // At once, however lately the crowd's program went on: the console waits behind no crowd.
  if (m_crowdDoors.Know(std::move(known))) SteerCrowd();
}

void NetServer::LogGated(DWORD ipv4) {
  if (!m_logGate.Admit(AddressLogGate::Line::Gated, ipv4)) return;
  wchar_t ip[20];
  AfxLogNoise(AfxGetProgramLog(),
              L"INetModule::Accept->an address refused again and again for its connection limit: the system turns "
              L"its new connections away while it holds all it may.(max=%d,ip=%s)",
              static_cast<int>(m_maxConnectionsPerIp), AfxIpToText(ipv4, ip, 20));
}

void NetServer::LookForHeapTrim() {
  m_trimTimer->expires_after(m_trimLookEvery);
  m_trimTimer->async_wait([this](const boost::system::error_code& error) {
    if (error || m_doorsClosed) return;  // the module stops
    HeapTrim::Process().Look(HeapTrim::Clock::now());
    LookForHeapTrim();
  });
}

void NetServer::CloseDoorway() {
  boost::system::error_code ignored;
  for (const auto& [id, silent] : m_doorway) {
    silent.socket->close(ignored);
    GiveBackPlace(id);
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

void NetServer::GiveBackPlace(SOCKET id) {
  {
    std::lock_guard lock(m_connectionsMutex);
    m_places->Give(id);
    if (m_places->Held() < m_maxConnections) m_atLimit = false;
  }
  HeapTrim::Process().Closed();
  DescriptorPool::Process().GiveOne(m_poolMember);  // the pool's lock comes first
}

void NetServer::Forget(SOCKET id) {
  std::lock_guard lock(m_connectionsMutex);
  m_connections.erase(id);
}

std::optional<SOCKET> NetServer::NextIdFor(DWORD ipv4) {
  std::lock_guard lock(m_connectionsMutex);
  // The crowd of an address past its share is turned away first, for the least work.
  if (m_places->HoldsAll(ipv4)) return std::nullopt;
  for (;;) {
    const SOCKET id = m_nextId;
    m_nextId = id == std::numeric_limits<SOCKET>::max() ? 1 : id + 1;
    if (!m_places->Holds(id) && !m_connections.contains(id)) return id;
  }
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
