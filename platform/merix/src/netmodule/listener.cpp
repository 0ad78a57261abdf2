#include "listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <boost/asio/post.hpp>

#include <merix/log.h>
#include <merix/text.h>

#include "address_log_gate.h"
#include "heap_trim.h"
#include "net_server.h"

namespace merix_internal {
namespace {

// Connections a door hands in at once before the others have their turn.
constexpr int kAcceptsPerTurn = 64;
// More than a turn's worth waiting at the others' door while a crowd is known: a rush of addresses
// not told apart yet (Listener::TakeAt).
constexpr int kRushWaiting = kAcceptsPerTurn;
// Connections the known addresses' door queues: each may hold its wide window's bytes before it is
// taken, and a service has a few known peers, whose door has the first turn.
constexpr int kKnownDoorQueue = 16;
// Connections the others' door queues; it is used only while a crowd is known, and in a crowd's
// first moment its addresses not told apart yet keep it full. A seat's connection that finds room
// there then waits behind few, and few of the crowd's half-made connections are bound to it: beyond
// its queue the system answers with cookies, and such a connection waits at the door the steering
// chooses when it completes, the crowd's once its address has been told apart.
constexpr int kOthersDoorQueue = 256;
// Connections each of the crowd's doors queues once a crowd is known and waits there alone. A crowd
// that keeps the cores busy keeps its queues full, each connection with the bytes its window let it
// send: at the kernel's longest queues some 480 MiB from a /22. Without a crowd every stranger waits
// there, and the first moment of one fills them before it is told apart: they then take the longest.
constexpr int kCrowdDoorQueue = 1024;

// Putting the gate on costs a compile on every door and a flush of every core's address cache, so it
// goes on at most this often, with every address that joined or left it since.
constexpr auto kGateRenewAtMostEvery = std::chrono::milliseconds(250);
// One steering serves the whole group, cheap to renew, and until the addresses of a crowd that has
// just come are in it they fill the others' door, where seats wait.
constexpr auto kSteerAtMostEvery = std::chrono::milliseconds(5);
// How often the heap is looked at for pages to give back after a crowd (heap_trim.h).
constexpr auto kHeapLookEvery = std::chrono::seconds(5);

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

// An accepted socket keeps the gate it was born with for its life, charged to it and run on each
// of its segments, while the doors have long had newer ones.
void DropInheritedGate(int fd) {
  int none = 0;
  setsockopt(fd, SOL_SOCKET, SO_DETACH_FILTER, &none, sizeof none);
}

}  // namespace

Listener::Listener(NetServer& server, std::chrono::microseconds tick) : m_server(server), m_tick(tick) {}

Listener::~Listener() { Stop(); }

int Listener::Open(WORD port, DWORD ipv4) {
  boost::asio::ip::address_v4::bytes_type bytes;
  std::memcpy(bytes.data(), &ipv4, 4);
  boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::address_v4(bytes), port);
  boost::system::error_code error;
  {
    // The doors share the port with any socket of this user that allows it: a bind that does not
    // allow it first tells whether another program listens there, as a single socket's bind would.
    boost::asio::ip::tcp::acceptor probe(m_io);
    Bind(probe, endpoint, false, error);
    if (!error) endpoint.port(probe.local_endpoint(error).port());
  }
  for (int i = 0; i < kDoors && !error; ++i) {
    const bool known = i == DoorFilters::kKnownDoor;
    Door door{std::make_unique<boost::asio::ip::tcp::acceptor>(m_io),
              known ? ReceiveWindows::Peer::Known : ReceiveWindows::Peer::Stranger};
    Bind(*door.acceptor, endpoint, true, error);
    // Before the listen: the window a connection offers, and its scale, are agreed at its handshake.
    if (!error)
      door.acceptor->set_option(boost::asio::socket_base::receive_buffer_size(known ? ReceiveWindows::kKnownBytes
                                                                                    : ReceiveWindows::kStrangerBytes),
                                error);
    if (!error)
      door.acceptor->listen(known                           ? kKnownDoorQueue
                            : i == DoorFilters::kOthersDoor ? kOthersDoorQueue
                                                            : boost::asio::socket_base::max_listen_connections,
                            error);
    if (!error) door.acceptor->non_blocking(true, error);
    m_doors.push_back(std::move(door));
  }
  if (error) {
    m_doors.clear();
    return error.value() ? error.value() : EINVAL;
  }
  m_port = endpoint.port();
  return 0;
}

void Listener::Run(std::vector<DWORD> known) {
  // Before its thread runs: nothing else touches these yet.
  m_known = KnownList(std::move(known));
  // Until a crowd is known every connection but the known addresses' waits at the crowd's doors.
  Steer();
  for (Door& door : m_doors) AcceptNext(door);
  m_heapLookedAt = Clock::now();
  ArmTick();
  m_thread = std::thread([this] {
    // Named, so that a look at the process's threads tells which does what.
    pthread_setname_np(pthread_self(), "net-accept");
    m_io.run();
  });
}

void Listener::Stop() {
  if (!m_thread.joinable()) return;
  boost::asio::post(m_io, [this] { Close(); });
  // Once the doors, the doorway and the tick are gone, nothing is left to run.
  m_thread.join();
}

void Listener::Close() {
  m_closed = true;
  boost::system::error_code ignored;
  for (Door& door : m_doors) door.acceptor->close(ignored);
  m_tickTimer.cancel();
  for (const auto& [id, silent] : m_doorway) {
    silent.socket->close(ignored);
    m_server.GiveBackPlace(id);
  }
  m_doorway.clear();
  if (m_overdueUnlogged > 0) LogOverdue();
}

std::vector<DWORD> Listener::KnownList(std::vector<DWORD> known) {
  if (known.size() > kMostKnown) known.resize(kMostKnown);
  std::sort(known.begin(), known.end());
  known.erase(std::unique(known.begin(), known.end()), known.end());
  return known;
}

void Listener::Know(std::vector<DWORD> known) {
  boost::asio::post(m_io, [this, known = KnownList(std::move(known))]() mutable {
    if (m_closed || known == m_known) return;
    m_known = std::move(known);
    // At once, however lately the steering went on: the console waits behind no crowd.
    m_steeringStale = true;
    RenewPrograms(Clock::now(), true);
  });
}

bool Listener::IsKnown(DWORD ipv4) const { return std::binary_search(m_known.begin(), m_known.end(), ipv4); }

int Listener::Waiting(const Door& door) {
  tcp_info info{};
  socklen_t size = sizeof info;
  // A listening socket's information holds its waiting connections where a connection's holds its
  // segments not acknowledged yet.
  if (getsockopt(door.acceptor->native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
  return static_cast<int>(info.tcpi_unacked);
}

// Errors after which the next connection may be taken at once: an interrupted call, or one that
// accept passes on from a connection that failed while it waited (accept(2)).
bool Listener::TakeNextAtOnce(int error) {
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

void Listener::AcceptNext(Door& door) {
  door.acceptor->async_wait(boost::asio::ip::tcp::acceptor::wait_read,
                            [this, &door](const boost::system::error_code& error) {
                              if (error != boost::asio::error::operation_aborted && !m_closed) OnDoorReady(door);
                            });
}

// Takes what waits at the door with bare calls: the peer's address comes with the accept and the
// socket is non-blocking from it, so a connection that has spoken already, as nearly every one
// has by the time it is taken, costs an accept and a peek before its loop has it.
Listener::Turn Listener::TakeAt(Door& door, int& error) {
  // In a crowd's first moment the addresses not yet told apart fill the others' door, where a
  // booting seat's opening segment is dropped while it is full: each is told apart at its first
  // accept there, not after a seat's few, so that the door soon holds seats alone. A seat taken in
  // such a moment waits with the crowd for its next connects, at doors as empty as the others' once
  // the moment has passed.
  const bool rush = &door == &m_doors[DoorFilters::kOthersDoor] && m_crowdQueuesShort && Waiting(door) > kRushWaiting;
  for (int taken = 0; taken < kAcceptsPerTurn; ++taken) {
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    const int fd = accept4(door.acceptor->native_handle(), reinterpret_cast<sockaddr*>(&peer), &size,
                           SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      Take(fd, peer.sin_family == AF_INET ? peer.sin_addr.s_addr : 0, door.peer, rush);
      continue;
    }
    error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) return Turn::Emptied;
    if (!TakeNextAtOnce(error)) return Turn::Failed;
  }
  return Turn::Full;
}

void Listener::OnDoorReady(Door& door) {
  int failure = 0;
  // The known addresses' door has a turn before each turn of another, and the others' before each
  // of the crowd's; their own waits see to what fails there. A crowd's door waits until the others'
  // is empty: in a crowd's first moment the addresses not yet told apart fill the others' door, where
  // a booting seat's opening segment is dropped for as long as it stays full.
  Door& known = m_doors[DoorFilters::kKnownDoor];
  Door& others = m_doors[DoorFilters::kOthersDoor];
  if (&door != &known) TakeAt(known, failure);
  const bool othersFirst = &door != &known && &door != &others && TakeAt(others, failure) == Turn::Full;
  switch (othersFirst ? Turn::Full : TakeAt(door, failure)) {
    case Turn::Emptied:
      AcceptNext(door);
      return;
    case Turn::Full:
      // The other doors and the doorway have their turns before this one goes on.
      boost::asio::post(m_io, [this, &door] {
        if (!m_closed) OnDoorReady(door);
      });
      return;
    case Turn::Failed:
      // Out of descriptors or of the kernel's memory: the tick tries again, taking what waits by then.
      AfxLogNoise(AfxGetProgramLog(), L"INetModule::Accept fail!!!(err=%d)", failure);
      door.resting = true;
      HurryTick();
      return;
  }
}

void Listener::Take(int fd, DWORD ipv4, ReceiveWindows::Peer peer, bool rush) {
  const bool known = IsKnown(ipv4);
  if (!known) NoteConnect(ipv4, rush);
  const std::optional<SOCKET> id = m_server.NextIdFor(ipv4);
  if (!id) {
    m_server.LogRefusal(Places::Verdict::AddressFull, ipv4);
    NoteRefusal(ipv4);
  }
  if (!id || !m_server.Admit(*id, ipv4, known)) {
    m_closer.Close(fd);  // off this thread: in a crowd's moment nearly every accept ends so
    return;
  }
  // Only a connection that stays: one refused goes with its gate, at no cost of a call.
  if (m_filters.GateWasOn()) DropInheritedGate(fd);
  char byte;
  const ssize_t peeked = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (peeked > 0) {
    m_server.HandOver(*id, fd, ipv4, peer, known);
  } else if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    WaitForFirstBytes(fd, *id, ipv4, peer);
  } else {
    ::close(fd);  // gone before it said anything: the service never hears of it
    m_server.GiveBackPlace(*id);
  }
}

void Listener::WaitForFirstBytes(int fd, SOCKET id, DWORD ipv4, ReceiveWindows::Peer peer) {
  auto socket = std::make_shared<boost::asio::ip::tcp::socket>(m_io);
  boost::system::error_code error;
  socket->assign(boost::asio::ip::tcp::v4(), fd, error);
  if (error) {
    ::close(fd);
    m_server.GiveBackPlace(id);
    return;
  }
  const auto silent =
      m_doorway.try_emplace(m_doorway.end(), id, Silent{socket, ipv4, peer, Clock::now() + m_server.PackageTimeout()});
  // A receive that only peeks, not a bare wait: it also sees what arrived before it was asked.
  socket->async_receive(boost::asio::buffer(&m_peekByte, 1), boost::asio::ip::tcp::socket::message_peek,
                        [this, socket, silent](const boost::system::error_code& error, size_t count) {
                          // Closed meanwhile: it has left the doorway (its time ran out, or the module stops).
                          if (error == boost::asio::error::operation_aborted || !socket->is_open()) return;
                          OnFirstBytes(silent, error, count);
                        });
  HurryTick();  // its time-out
}

void Listener::OnFirstBytes(Doorway::iterator silent, const boost::system::error_code& error, size_t count) {
  if (error || count == 0) {
    TurnAway(silent);  // closed before it said anything: the service never hears of it
    return;
  }
  const SOCKET id = silent->first;
  const Silent waited = silent->second;
  m_doorway.erase(silent);
  boost::system::error_code ignored;
  const int fd = waited.socket->release(ignored);
  if (fd < 0) {
    m_server.GiveBackPlace(id);
    return;
  }
  m_server.HandOver(id, fd, waited.ipv4, waited.peer, IsKnown(waited.ipv4));
}

bool Listener::TurnAway(SOCKET id) {
  const auto silent = m_doorway.find(id);
  if (silent == m_doorway.end()) return false;
  TurnAway(silent);
  return true;
}

void Listener::TurnAway(Doorway::iterator silent) {
  boost::system::error_code ignored;
  silent->second.socket->close(ignored);
  m_server.GiveBackPlace(silent->first);
  m_doorway.erase(silent);
}

void Listener::TurnAwayLater(SOCKET id) {
  boost::asio::post(m_io, [this, id] {
    if (!TurnAway(id)) m_server.Abort(id);  // its first bytes came meanwhile
  });
}

void Listener::CloseOverdue(Clock::time_point now) {
  while (!m_doorway.empty() && m_doorway.begin()->second.deadline <= now) {
    m_lastOverdueIpv4 = m_doorway.begin()->second.ipv4;
    TurnAway(m_doorway.begin());
    ++m_overdueUnlogged;
  }
  if (m_overdueUnlogged > 0 && m_overdueLines.Admit(now)) LogOverdue();
}

void Listener::LogOverdue() {
  wchar_t ip[20];
  AfxLogNoise(
      AfxGetProgramLog(), L"INetModule::Accept->nothing received within %d s, connections closed.(count=%d,lastip=%s)",
      static_cast<int>(m_server.PackageTimeout().count()), m_overdueUnlogged, AfxIpToText(m_lastOverdueIpv4, ip, 20));
  m_overdueUnlogged = 0;
}

void Listener::NoteRefusal(DWORD ipv4) {
  const Clock::time_point now = Clock::now();
  const AddressRecord::Changed changed = m_record.Refused(ipv4, now);
  m_steeringStale |= changed.crowd;
  m_gateStale |= changed.gated;
  if (changed.gated) LogGated(ipv4);
  // A crowd's refusals come thick and fast: the next one after a program is due renews it.
  RenewPrograms(now);
  HurryTick();
}

void Listener::NoteConnect(DWORD ipv4, bool rush) {
  const Clock::time_point now = Clock::now();
  if (!m_connects.Connected(ipv4, now) && !rush) return;
  m_steeringStale |= m_record.Stormed(ipv4, now).crowd;
  RenewPrograms(now);
}

void Listener::RenewPrograms(Clock::time_point now, bool steerAtOnce) {
  if (m_steeringStale && (steerAtOnce || now - m_steeredAt >= kSteerAtMostEvery)) Steer();
  if (m_gateStale && now - m_gateRenewedAt >= kGateRenewAtMostEvery) ApplyGate();
}

void Listener::ApplyGate() {
  std::vector<int> doors;
  for (const Door& door : m_doors) doors.push_back(door.acceptor->native_handle());
  const std::vector<DWORD> gated = m_record.Gated();
  const DoorFilters::Outcome outcome = m_filters.Gate(doors, gated);
  m_gateStale = false;
  m_gateRefused = outcome.refused;
  m_gateRenewedAt = Clock::now();
  LogProgram(m_gateLines, outcome, gated.size(),
             L"the program dropping the opening segments of the addresses refused again and again",
             L"the others cost an accept and a close each", L"none is dropped, each costs an accept and a close");
}

void Listener::Steer() {
  const std::vector<DWORD> crowd = m_record.Crowd();
  const DoorFilters::Outcome outcome =
      m_filters.Steer(m_doors[DoorFilters::kKnownDoor].acceptor->native_handle(), crowd, m_known, kDoors);
  m_steeringStale = false;
  m_steeringRefused = outcome.refused;
  m_steeredAt = Clock::now();
  if (outcome.applied) QueueCrowd(!crowd.empty());
  LogProgram(
      m_steeringLines, outcome, crowd.size(),
      L"the program choosing the doors of the addresses that connect again and again or are refused for their limit",
      L"the others wait with the seats", L"the one before stays, a crowd's connections may wait with the seats");
}

void Listener::QueueCrowd(bool crowdKnown) {
  if (crowdKnown == m_crowdQueuesShort) return;
  m_crowdQueuesShort = crowdKnown;  // tried once a change, and said once when it fails
  const int queue = crowdKnown ? kCrowdDoorQueue : boost::asio::socket_base::max_listen_connections;
  // On a listening socket listen sets the queue's length anew; what waits there stays.
  for (int door = DoorFilters::kFirstCrowdDoor; door < kDoors; ++door) {
    if (::listen(m_doors[door].acceptor->native_handle(), queue) == 0) continue;
    AfxLogWrite(AfxGetProgramLog(), L"INetModule::Accept->the crowd's doors keep their queues' length.(err=%d)", errno);
    return;
  }
}

void Listener::LogProgram(ProgramLines& lines, const DoorFilters::Outcome& outcome, size_t listed,
                          const wchar_t* program, const wchar_t* leftOutDo, const wchar_t* failedDo) {
  if (outcome.applied && outcome.leftOut == 0) return;
  if (!(outcome.applied ? lines.leftOut : lines.failed).Admit(Clock::now())) return;
  if (outcome.applied && !outcome.refused)
    AfxLogWrite(AfxGetProgramLog(),
                L"INetModule::Accept->%s holds %d of the %d addresses it is for, what a socket's option memory "
                L"(net.core.optmem_max=%d) holds: %s.(left=%d)",
                program, static_cast<int>(listed - outcome.leftOut), static_cast<int>(listed),
                static_cast<int>(FilterProgram::OptionMemory()), leftOutDo, static_cast<int>(outcome.leftOut));
  else if (outcome.applied)
    AfxLogWrite(AfxGetProgramLog(),
                L"INetModule::Accept->%s holds %d of the %d addresses it is for, the kernel refusing more than that: "
                L"%s, tried again in a moment.(err=%d,left=%d)",
                program, static_cast<int>(listed - outcome.leftOut), static_cast<int>(listed), leftOutDo, outcome.error,
                static_cast<int>(outcome.leftOut));
  else
    AfxLogWrite(AfxGetProgramLog(), L"INetModule::Accept->%s cannot go on: %s%s.(err=%d,left=%d)", program, failedDo,
                outcome.refused ? L", tried again in a moment" : L"", outcome.error, static_cast<int>(outcome.leftOut));
}

void Listener::LogGated(DWORD ipv4) {
  if (!m_server.LogsAbout(AddressLogGate::Line::Gated, ipv4)) return;
  wchar_t ip[20];
  AfxLogNoise(AfxGetProgramLog(),
              L"INetModule::Accept->an address refused again and again for its connection limit: the system turns "
              L"its new connections away while it holds all it may.(max=%d,ip=%s)",
              static_cast<int>(m_server.MaxConnectionsPerIp()), AfxIpToText(ipv4, ip, 20));
}

bool Listener::TickLooks() const {
  return !m_doorway.empty() || !m_record.Empty() || m_gateStale || m_steeringStale || m_gateRefused ||
         m_steeringRefused ||
         std::any_of(m_doors.begin(), m_doors.end(), [](const Door& door) { return door.resting; });
}

Listener::Clock::duration Listener::HeapLookEvery() const { return std::max<Clock::duration>(kHeapLookEvery, m_tick); }

void Listener::ArmTick() {
  const Clock::duration wait = TickLooks() ? Clock::duration(m_tick) : HeapLookEvery();
  m_tickDue = Clock::now() + wait;
  // Any wait armed before is cancelled: one tick at a time.
  m_tickTimer.expires_after(wait);
  m_tickTimer.async_wait([this](const boost::system::error_code& error) {
    if (error || m_closed) return;  // the module stops, or the tick was brought forward
    Tick();
    ArmTick();
  });
}

void Listener::HurryTick() {
  if (!m_closed && m_tickDue - Clock::now() > m_tick && TickLooks()) ArmTick();
}

void Listener::Tick() {
  const Clock::time_point now = Clock::now();
  CloseOverdue(now);
  if (!m_record.Empty()) {
    const AddressRecord::Changed changed =
        m_record.Look([this](std::span<const DWORD> counted) { return m_server.HoldingAll(counted); }, now);
    m_steeringStale |= changed.crowd;
    m_gateStale |= changed.gated;
  }
  m_steeringStale |= m_steeringRefused;
  m_gateStale |= m_gateRefused;
  RenewPrograms(now);
  for (Door& door : m_doors) {
    if (!door.resting) continue;
    door.resting = false;
    OnDoorReady(door);
  }
  // Now and then, the heap's free pages go back after a crowd has gone.
  if (now - m_heapLookedAt >= HeapLookEvery()) {
    m_heapLookedAt = now;
    HeapTrim::Process().Look(HeapTrim::Clock::now());
  }
}

}  // namespace merix_internal
