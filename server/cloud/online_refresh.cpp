/*
 * Brings the seat table in line with what the diskless-boot servers report as running.
 * GetAllClients fills an empty table from the remote database. RefleshClientOnLineInfo reads the
 * server list from that database, asks the servers over TCP for their online addresses, looks
 * those up among the remote seats, and then adds, updates or takes offline the seats in the table.
 * The table belongs to EvasionWatch, whose lock is taken for every change, and seats that go
 * offline have their running evasion saved on the way.
 */
#include <server/cloud/online_refresh.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

#include <net/package.h>
#include <net/result_set.h>
#include <net/socket_ex.h>
#include <net/protocol/cloud_commands.h>
#include <server/cloud/evasion_watch.h>
#include <server/cloud/name_text.h>
#include <server/cloud/remote_db.h>

#include <server/cloud/cloud_log.h>

namespace merix {

namespace {

const wchar_t kSelectDisklessServers[] = L"SELECT SERVER,ip FROM main.tIpMgr WHERE enabled=1";

// A diskless-boot server's reply: seat count at 44, 56-byte entries from 48, IPv4 at 4 in each.
constexpr DWORD kOnlineCountOffset = 44;
// Offsets into the whole reply, package header included, since ReadOnlineIps gets the buffer from
// its first byte.
constexpr DWORD kOnlineEntriesOffset = 48;
constexpr DWORD kOnlineEntrySize = 56;
constexpr DWORD kOnlineEntryIpOffset = 4;

// Servers count as the same server by the first characters of their names.
constexpr size_t kServerNameCompared = 30;

DWORD ReadU32At(const BYTE* bytes, DWORD offset) {
  DWORD value;
  // Copied bytewise, because a plain pointer cast would need the offset to be aligned for a DWORD.
  std::memcpy(&value, bytes + offset, sizeof(value));
  return value;
}

}  // namespace

OnlineRefresh::OnlineRefresh(EvasionWatch& watch, IRemoteDb& remoteDb, WORD disklessPort)
    : m_watch(watch), m_remoteDb(remoteDb), m_disklessPort(disklessPort) {}

void OnlineRefresh::LogQueryFailure(const wchar_t* caller, const std::wstring& error, const std::wstring& sql) {
  CloudLog(L"CCloudSev::%s->sDbMgr.ExecuteSQL fail.err=%s.", caller, error.c_str());
  CloudLog(L"SQL=%s.", sql.c_str());
}

void OnlineRefresh::GetAllClients(DWORD now) {
  AutoLock lock(m_watch.Table().Lock());
  // Only an empty table is filled, so live seats and their running evasions are not replaced. The
  // lock is held across the remote query, and other users of the table wait for it.
  if (!m_watch.Table().Map().empty()) return;
  std::vector<BYTE> reply;
  std::wstring error;
  if (!m_remoteDb.ExecuteSQL(kSelectRemoteSeats, &reply, &error)) {
    LogQueryFailure(L"GetAllClients", error, kSelectRemoteSeats);
    return;
  }
  std::vector<RemoteSeat> rows;
  if (!ReadRemoteSeats(reply, rows, L"GetAllClients")) return;
  for (const RemoteSeat& row : rows) {
    if (m_watch.Table().Map().count(row.ip)) continue;  // the first record of an address stays
    auto seat = std::make_shared<tagCloudClientInfo>(now);
    seat->name = row.name;
    seat->ip = row.ip;
    seat->mac = row.mac;
    seat->Amin = row.admin;
    m_watch.Table().Map().emplace(row.ip, seat);
  }
  CloudLog(L"CCloudSev::GetAllClients->Client(%d).", static_cast<int>(rows.size()));
}

// The servers and the database are asked before the table's lock is taken, so a slow network does
// not hold up the other users of the table. False means that no online address was found, and all
// seats have then been taken offline.
bool OnlineRefresh::RefleshClientOnLineInfo(bool logFailures, DWORD now) {
  std::vector<DWORD> list;
  if (!GetOnlineClientIPListEx(list, logFailures) || list.empty()) {
    if (logFailures) CloudLog(L"CCloudSev::RefleshClientOnLineInfo->GetOnlineClientIPListEx no data.");
    m_watch.TakeAllOffline(now);
    return false;
  }
  std::vector<RemoteSeat> entries;
  // The result is not needed: on failure entries stays empty, so no seat is added or refreshed,
  // but the addresses in list still decide below who goes offline.
  GetOnlineClientList(list, entries, logFailures);

  std::unordered_set<DWORD> listed(list.begin(), list.end());
  AutoLock lock(m_watch.Table().Lock());
  for (const RemoteSeat& entry : entries) {
    auto found = m_watch.Table().Map().find(entry.ip);
    if (found == m_watch.Table().Map().end()) {
      auto seat = std::make_shared<tagCloudClientInfo>(now);
      // Texts are cut to the length the lists can show.
      seat->name = CutText(entry.name, kListedTextMax);
      seat->mac = CutText(entry.mac, kListedTextMax);
      seat->ip = entry.ip;
      seat->CoundOnline = 1;
      seat->Amin = entry.admin;
      m_watch.Table().Map().emplace(entry.ip, seat);
      CloudLog(L"CCloudSev::RefleshClientOnLineInfo->Add new IP:%s", IpText(entry.ip).c_str());
      continue;
    }
    // A seat already in the table keeps its name and mac; only its flags are refreshed. Its lock
    // lapses when lockTime lies more than kLockLapseSeconds back; with now at 100 and lockTime at
    // 103, the first test below keeps it.
    tagCloudClientInfo& seat = *found->second;
    seat.CoundOnline = 1;
    seat.Amin = entry.admin;
    // A notice newer than this refresh's time came in while the servers were asked: it holds.
    if (now > seat.lockTime && now - seat.lockTime > kLockLapseSeconds) seat.Lock = 0;
  }
  for (auto& item : m_watch.Table().Map()) {
    // Seats added above pass this test, since every entry was picked by its address being in the
    // list.
    if (item.second->CoundOnline && !listed.count(item.first)) m_watch.TakeOffline(*item.second, now);
  }
  // TakeOffline only queues the ended evasions; this one call writes them all.
  m_watch.Flush();
  return true;
}

// Expects two columns, name and address. False also covers a reply that breaks off midway: servers
// may then hold some rows, and the caller gives them up.
bool ReadDisklessServers(const std::vector<BYTE>& reply, std::vector<DisklessServer>& servers, bool logFailures) {
  try {
    package pkg(const_cast<BYTE*>(reply.data()), static_cast<DWORD>(reply.size()));
    ResultSetShape shape = ReadResultSetShape(pkg);
    if (shape.cols != 2 || shape.rows == 0) {
      if (logFailures)
        CloudLog(L"CCloudSev::GetOnlineClientListEx->sDbMgr.ExecuteSQL fail.dwRow = %d,Clum!=%d",
                 static_cast<int>(shape.rows), 2);
      return false;
    }
    for (DWORD row = 0; row < shape.rows; ++row) {
      wchar_t name[64];
      pkg.ReadWStr64(name);
      DWORD ip = pkg.ReadU32();
      servers.push_back({name, ip});
    }
    return true;
  } catch (...) {
    CloudNoise(L"CCloudSev::GetOnlineClientIPListEx->catch(...).");
    return false;
  }
}

void ReadOnlineIps(const BYTE* reply, DWORD length, DWORD& found, std::vector<DWORD>& list) {
  // A reply too short to hold the count gives 0. found is set to the number the server claims,
  // even when fewer entries arrived.
  found = length >= kOnlineEntriesOffset ? ReadU32At(reply, kOnlineCountOffset) : 0;
  // Entries beyond the received reply are not read.
  DWORD readable = (length - std::min(length, kOnlineEntriesOffset)) / kOnlineEntrySize;
  // The smaller number wins: a reply of 170 bytes holds (170 - 48) / 56 = 2 whole entries, so a
  // claimed 5 still adds only 2 addresses. A reply under 48 bytes holds none.
  for (DWORD i = 0; i < std::min(found, readable); ++i)
    list.push_back(ReadU32At(reply, kOnlineEntriesOffset + i * kOnlineEntrySize + kOnlineEntryIpOffset));
}

// The answers of all servers are gathered in one list. Once the server list itself could be read
// the result is true, even if no server answered, so the caller must also check for an empty list.
bool OnlineRefresh::GetOnlineClientIPListEx(std::vector<DWORD>& list, bool logFailures) {
  std::vector<BYTE> reply;
  std::wstring error;
  if (!m_remoteDb.ExecuteSQL(kSelectDisklessServers, &reply, &error)) {
    if (logFailures) LogQueryFailure(L"GetOnlineClientIPListEx", error, kSelectDisklessServers);
    return false;
  }
  std::vector<DisklessServer> servers;
  if (!ReadDisklessServers(reply, servers, logFailures)) return false;
  std::wstring previous;
  DWORD found = 0;
  for (const DisklessServer& server : servers) {
    // The name is compared only with the server just before, so the further addresses of one
    // server are recognised when their rows follow each other.
    if (found != 0 && EqualsIgnoringCase(server.name.substr(0, kServerNameCompared), previous))
      continue;  // a further address of a server that has answered
    GetOnlineClientIPList(found, IpText(server.ip), list, logFailures);
    previous = server.name.substr(0, kServerNameCompared);
  }
  return true;
}

bool OnlineRefresh::GetOnlineClientIPList(DWORD& found, const std::wstring& address, std::vector<DWORD>& list,
                                          bool logFailures) {
  try {
    SocketEx sock;
    if (sock.ConnectServer(address.c_str(), m_disklessPort) != 0) {
      if (logFailures)
        CloudLog(L"CCloudSev::GetOnlineClientIPList connect fail!<IP:%s potr:%d>", address.c_str(),
                 static_cast<int>(m_disklessPort));
      return false;
    }
    // The request is a bare header with no data after it.
    BYTE request[PACKAGE_HEADER_SIZE];
    package pkg;
    pkg.Init(request, PACKAGE_HEADER_SIZE, CMD_GET_ONLINE_IPS, 0);
    // Owns the reply's bytes; answer is only a view of them, so this must outlive it.
    std::unique_ptr<BYTE[]> reply;
    DWORD length = 0;
    if (!sock.ExeCmd2(PACKAGE_HEADER_SIZE, request, reply, length)) {
      if (logFailures) CloudLog(L"CCloudSev::GetOnlineClientIPList->m_sock.ExeCmd2 fail!");
      return false;
    }
    package answer(reply.get(), length);
    // The status is checked before the entries are read, so a refusal adds nothing to the list.
    if (!answer.IsStatusOk()) {
      if (logFailures) CloudLog(L"CCloudSev::GetOnlineClientIPList->pkg.IsStatusOk fail!");
      sock.Close();
      return false;
    }
    ReadOnlineIps(reply.get(), length, found, list);
    sock.Close();
    return true;
  } catch (...) {
    CloudNoise(L"CCloudSev::GetOnlineClientIPList->catch(...).");
    return false;
  }
}

bool OnlineRefresh::GetOnlineClientList(const std::vector<DWORD>& list, std::vector<RemoteSeat>& entries,
                                        bool logFailures) {
  // One read of the whole seat table serves every listed address: a query per address would
  // cost a round trip to the module for each running seat.
  std::vector<BYTE> reply;
  std::wstring error;
  if (!m_remoteDb.ExecuteSQL(kSelectRemoteSeats, &reply, &error)) {
    if (logFailures) LogQueryFailure(L"GetOnlineClientList", error, kSelectRemoteSeats);
    return false;
  }
  std::vector<RemoteSeat> rows;
  // An unusable reply leaves rows empty, and the result is still true with no entries added.
  ReadRemoteSeats(reply, rows, L"GetOnlineClientList");
  std::unordered_set<DWORD> listed(list.begin(), list.end());
  for (RemoteSeat& row : rows) {
    // Moving is fine here, as rows is local and each row is visited once.
    if (listed.count(row.ip)) entries.push_back(std::move(row));
  }
  return true;
}

}  // namespace merix
