#pragma once
#include <string>
#include <vector>

#include <net/protocol/ports.h>
#include <server/cloud/remote_seats.h>
#include <server/cloud/seat_table.h>

namespace merix {

class EvasionWatch;
class IRemoteDb;

struct DisklessServer {
  std::wstring name;
  DWORD ip = 0;
};
// The enabled diskless-boot servers from the reply to their statement; false when the reply has
// another shape or cannot be read whole.
bool ReadDisklessServers(const std::vector<BYTE>& reply, std::vector<DisklessServer>& servers, bool logFailures);
// A diskless-boot server's list of running seats: found becomes the count it announces, list gets
// the addresses of the entries the reply holds whole.
void ReadOnlineIps(const BYTE* reply, DWORD length, DWORD& found, std::vector<DWORD>& list);

// Keeps the seat table in step with the café: which seats exist (the remote seat table) and
// which of them run (the diskless-boot servers' lists).
class OnlineRefresh {
 public:
  // A lock notice older than this many seconds lapses at a refresh.
  static constexpr DWORD kLockLapseSeconds = 30;

  // The seats are the watch's table.
  OnlineRefresh(EvasionWatch& watch, IRemoteDb& remoteDb, WORD disklessPort = kDisklessPort);

  // Loads the seat table from the remote seat table when it is empty.
  void GetAllClients(DWORD now);
  // One refresh; the result is the log flag of the next one, so a lasting failure logs once.
  bool RefleshClientOnLineInfo(bool logFailures, DWORD now);

  // The running seats' addresses, from every enabled diskless-boot server.
  bool GetOnlineClientIPListEx(std::vector<DWORD>& list, bool logFailures);
  // Asks one server; found becomes its seat count when it answers.
  bool GetOnlineClientIPList(DWORD& found, const std::wstring& address, std::vector<DWORD>& list, bool logFailures);
  // The remote seat table's rows of the listed addresses.
  bool GetOnlineClientList(const std::vector<DWORD>& list, std::vector<RemoteSeat>& entries, bool logFailures);

 private:
  void LogQueryFailure(const wchar_t* caller, const std::wstring& error, const std::wstring& sql);

  EvasionWatch& m_watch;
  IRemoteDb& m_remoteDb;
  WORD m_disklessPort;
};

}  // namespace merix
