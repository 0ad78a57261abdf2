#include "net_server.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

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
// connection's allowance: with the allowances of 12,000 connections (4.5 KiB each with the
// connection's own records) and what connections closed for newcomers still hold (at most the
// budget again), some 117 MiB a module.
constexpr int kDefaultBufferBudgetMib = 32;
// The part of the budget no stranger can take, for the known addresses' connections: the billing
// agent's upload and the console's long replies, some hundred kilobytes each, many times over.
constexpr size_t kMostDeskReserve = size_t{8} << 20;
// How much nicer the strangers' loops are than the rest: their share of a busy core is half the
// listener's and the desk's.
constexpr int kStrangersLoopsNice = 3;

// Lowers the calling thread's priority by the niceness given, from what the process runs at.
void LowerThisThread(int nicer) {
  const auto thread = static_cast<id_t>(gettid());
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, thread);
  if (errno == 0) setpriority(PRIO_PROCESS, thread, nice + nicer);
}

}  // namespace

NetServer::~NetServer() { Stop(); }

void NetServer::Release() {
  Stop();
  delete this;
}

int NetServer::Start(WORD port, DWORD ipv4) {
  std::lock_guard control(m_control);
  if (m_listener || !m_callback) return EINVAL;
  auto listener = std::make_unique<Listener>(*this, m_tick);
  if (const int error = listener->Open(port, ipv4)) return error;
  m_port = listener->Port();
  m_poolMember = DescriptorPool::Process().Join(
      [this](size_t newcomerHeld, DWORD newcomerIpv4) { return GiveWayToAnotherService(newcomerHeld, newcomerIpv4); });
  m_maxConnections = MaxConnections();
  m_maxConnectionsPerIp = std::max(1, AfxGetConfigInt(L"config", L"maxconnectionsperip", kDefaultMaxConnectionsPerIp));
  m_packageTimeout =
      std::chrono::seconds(std::max(1, AfxGetConfigInt(L"config", L"packagetimeout", kDefaultPackageTimeoutSeconds)));
  const size_t budget = size_t(std::max(1, AfxGetConfigInt(L"config", L"bufferbudget", kDefaultBufferBudgetMib))) << 20;
  m_budget = std::make_unique<BufferBudget>(budget, std::min(kMostDeskReserve, budget / 4));
  {
    GuardedLock lock(m_connectionsMutex);
    m_stopping = false;
    m_atLimit = false;
    m_places = std::make_unique<Places>(m_maxConnections, m_maxConnectionsPerIp);
    GuardedLock known(m_knownMutex);
    m_places->Know(m_knownAddresses);
  }
  m_logGate.Clear();
  m_fullLogged = {};
  for (size_t i = AfxNetModuleThreadCount(); i > 0; --i) m_loops.push_back(std::make_unique<Reactor>());
  m_deskLoop = std::make_unique<Reactor>();
  m_chooser = std::make_unique<LoopChooser>(m_loops.size(), CoarseClock::now());
  m_listener = std::move(listener);
  {
    GuardedLock lock(m_knownMutex);
    m_listener->Run(m_knownAddresses);
    m_knownListener = m_listener.get();
  }
  for (auto& loop : m_loops)
    m_threads.emplace_back([loop = loop.get()] {
      pthread_setname_np(pthread_self(), "net-loop");
      // Behind the listener and the desk when the cores are short: a crowd's connects are taken and
      // told apart from seats only as fast as the listener runs, and until then they fill the door
      // a booting seat waits at. An idle listener takes nothing from the loops.
      LowerThisThread(kStrangersLoopsNice);
      loop->Run();
    });
  m_threads.emplace_back([loop = m_deskLoop.get()] {
    pthread_setname_np(pthread_self(), "net-desk");
    loop->Run();
  });
  m_callback->OnStarted();
  return 0;
}

void NetServer::Stop() {
  std::lock_guard control(m_control);
  if (!m_listener) return;
  {
    GuardedLock lock(m_connectionsMutex);
    m_stopping = true;  // nothing is handed over from here on
  }
  {
    GuardedLock lock(m_knownMutex);
    m_knownListener = nullptr;
  }
  m_listener->Stop();
  std::vector<std::shared_ptr<NetConnection>> live;
  {
    GuardedLock lock(m_connectionsMutex);
    for (auto& [id, connection] : m_connections) live.push_back(connection);
  }
  for (auto& connection : live) connection->Abort();
  live.clear();
  // Once every connection has finished (OnClose included) the loops end.
  for (auto& loop : m_loops) loop->StopWhenIdle();
  m_deskLoop->StopWhenIdle();
  for (auto& thread : m_threads) thread.join();
  m_threads.clear();
  m_loops.clear();
  m_deskLoop.reset();
  m_chooser.reset();
  DescriptorPool::Process().Leave(m_poolMember);  // every place is given back
  m_listener.reset();
  m_port = 0;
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

std::optional<SOCKET> NetServer::NextIdFor(DWORD ipv4) {
  GuardedLock lock(m_connectionsMutex);
  // The crowd of an address past its share is turned away first, for the least work.
  if (m_places->HoldsAll(ipv4)) return std::nullopt;
  for (;;) {
    const SOCKET id = m_nextId;
    m_nextId = id == std::numeric_limits<SOCKET>::max() ? 1 : id + 1;
    if (!m_places->Holds(id) && !m_connections.contains(id)) return id;
  }
}

bool NetServer::Admit(SOCKET id, DWORD ipv4, bool known) {
  // Each connection holds one of the process's descriptors from here until its socket is closed.
  DescriptorPool& pool = DescriptorPool::Process();
  const bool spare = pool.TakeOne(m_poolMember);
  bool otherGaveWay = false;
  if (!spare) {
    bool room = false;
    size_t mine = 0;
    {
      GuardedLock lock(m_connectionsMutex);
      room = m_places->HasRoomFor(ipv4);
      mine = m_places->HeldBy(ipv4);
    }
    // All are held: a newcomer may only take the place of a connection closed for it, here or in
    // the other service, from the overdraft while that one is still open. A known address's
    // newcomer counts there as one whose address holds nothing, as it does among the places.
    const size_t counted = known ? 0 : mine;
    if (!pool.TakeOverdraft(m_poolMember, Places::HoldsFew(counted + 1))) {
      LogRefusal(Places::Verdict::Full, ipv4);
      return false;
    }
    otherGaveWay = room && pool.TakeBack(m_poolMember, counted, ipv4);
  }
  Places::Admission admission{Places::Verdict::Full};
  std::shared_ptr<NetConnection> victim;
  bool stopping = false;
  {
    GuardedLock lock(m_connectionsMutex);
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
      } else {
        m_listener->TurnAway(admission.victim);  // it waits in the doorway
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
    GuardedLock lock(m_connectionsMutex);
    if (m_stopping) return false;
    admission = m_places->GiveWay(newcomerHeld);
    if (admission.verdict != Places::Verdict::Evicting) return false;
    if (const auto it = m_connections.find(admission.victim); it != m_connections.end()) {
      victim = it->second;
    } else {
      // The doorway is the listener's; it still runs, the module not stopping.
      m_listener->TurnAwayLater(admission.victim);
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
      GuardedLock lock(m_connectionsMutex);
      if (m_atLimit) return;  // once each time the limit is reached
      m_atLimit = true;
    }
    // And at most once a minute, however often peers make room and fill it again: a minute of its
    // own, which lines about single addresses never take.
    if (!m_fullLogged.Admit(OnceAMinute::Clock::now())) return;
    AfxLogNoise(AfxGetProgramLog(),
                L"INetModule::Accept->connection limit reached, new connections refused.(max=%d,ip=%s)",
                static_cast<int>(m_maxConnections), AfxIpToText(ipv4, ip, 20));
  } else if (verdict == Places::Verdict::AddressFull && m_logGate.Admit(AddressLogGate::Line::AddressFull, ipv4)) {
    AfxLogNoise(AfxGetProgramLog(),
                L"INetModule::Accept->connection limit of one address reached, new connections refused.(max=%d,ip=%s)",
                static_cast<int>(m_maxConnectionsPerIp), AfxIpToText(ipv4, ip, 20));
  }
}

std::vector<DWORD> NetServer::HoldingAll(std::span<const DWORD> addresses) {
  std::vector<DWORD> full;
  full.reserve(addresses.size());  // nothing allocated while the lock is held
  // A hash look-up an address: some 40 microseconds for the 8,192 the record keeps at most.
  GuardedLock lock(m_connectionsMutex);
  for (const DWORD ipv4 : addresses)
    if (m_places->HoldsAll(ipv4)) full.push_back(ipv4);
  return full;
}

void NetServer::HandOver(SOCKET id, int fd, DWORD ipv4, ReceiveWindows::Peer door, bool known) {
  std::shared_ptr<NetConnection> connection;
  {
    GuardedLock lock(m_connectionsMutex);
    if (!m_stopping) {
      const size_t home = known ? m_loops.size() : ChooseHome(ipv4);
      Reactor& loop = Loop(home);
      // A seat's link is served before the backlog that a crowd of other addresses keeps on the loop.
      const NetConnection::Origin origin{id, ipv4, door, known, Places::HoldsFew(m_places->HeldBy(ipv4))};
      connection = std::make_shared<NetConnection>(*this, loop, *m_budget, fd, origin, m_places->LastActive(id));
      m_places->Settle(id, home);
      m_connections.emplace(id, connection);
      loop.Adopt();  // before Stop can see the connection: the loop outlives it
    }
  }
  if (connection) {
    connection->Begin();
  } else {
    ::close(fd);
    GiveBackPlace(id);
  }
}

size_t NetServer::ChooseHome(DWORD ipv4) {
  // An address lately known whose connections still live on the desk's loop starts a loop anew.
  if (const std::optional<size_t> loop = m_places->LoopOf(ipv4); loop && *loop < m_loops.size()) return *loop;
  std::vector<LoopChooser::Load> loads;
  loads.reserve(m_loops.size());
  for (const auto& loop : m_loops) loads.push_back({loop->Connections(), loop->BusyTime(), loop->BatchSince()});
  return m_chooser->Choose(loads, CoarseClock::now());
}

std::shared_ptr<NetConnection> NetServer::Find(SOCKET id) {
  if (NetConnection* delivering = NetConnection::Delivering(); delivering && delivering->Id() == id)
    return delivering->shared_from_this();
  GuardedLock lock(m_connectionsMutex);
  auto it = m_connections.find(id);
  return it == m_connections.end() ? nullptr : it->second;
}

void NetServer::Abort(SOCKET id) {
  if (const auto connection = Find(id)) connection->Abort();
}

void NetServer::GiveBackPlace(SOCKET id) {
  {
    GuardedLock lock(m_connectionsMutex);
    m_places->Give(id);
    if (m_places->Held() < m_maxConnections) m_atLimit = false;
  }
  HeapTrim::Process().ConnectionClosed();
  DescriptorPool::Process().GiveOne(m_poolMember);  // the pool's lock comes first
}

void NetServer::Unlist(SOCKET id) {
  GuardedLock lock(m_connectionsMutex);
  m_connections.erase(id);
}

void NetServer::SetKnownAddresses(const DWORD* ipv4, size_t count) {
  GuardedLock connections(m_connectionsMutex);
  GuardedLock lock(m_knownMutex);
  m_knownAddresses.assign(ipv4, ipv4 + std::min(count, Listener::kMostKnown));
  if (m_places) m_places->Know(m_knownAddresses);
  if (m_knownListener) m_knownListener->Know(m_knownAddresses);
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
// connections to go past a loop that a slow callback holds; a café's load needs no more. The known
// addresses' loop comes on top.
size_t AfxNetModuleThreadCount() { return std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 2, 4); }

bool AfxCreateINetModule(merix::INetModule** module) {
  if (!module) return false;
  *module = new merix_internal::NetServer;
  return true;
}
