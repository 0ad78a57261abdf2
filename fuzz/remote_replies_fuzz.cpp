// The cloud service's readers of what the café's remote database module and diskless-boot
// servers answer: the seat table, the server list, a server's running seats and the console's
// stored password. Any reply is read as far as it holds, never past it.
#include <server/cloud/console_logon.h>
#include <server/cloud/online_refresh.h>
#include <server/cloud/remote_db.h>
#include <server/cloud/remote_seats.h>
#include <server/db/extrapp_db.h>
#include <server/roles/console_sessions.h>

#include <net/package.h>
#include <net/protocol/cloud_commands.h>

#include "fuzz_home.h"
#include "fuzz_input.h"

namespace {

// Answers every statement with the fuzzer's reply, as the remote module would have sent it.
class ScriptedRemoteDb : public merix::IRemoteDb {
 public:
  explicit ScriptedRemoteDb(const std::vector<BYTE>& reply) : m_reply(reply) {}
  bool ExecuteSQL(const std::wstring&, std::vector<BYTE>* reply, std::wstring*) override {
    if (reply) *reply = m_reply;
    return true;
  }

 private:
  const std::vector<BYTE>& m_reply;
};

void LogOn(const std::vector<BYTE>& answer) {
  ScriptedRemoteDb remote(answer);
  merix::ConsoleSessions consoles;
  merix::ExtrappDb cloudDb;  // never opened: a right number's known console is kept in memory alone
  merix::ConsoleLogon logon(remote, consoles, cloudDb);
  std::vector<BYTE> request = RequestPackage(merix::CMD_GET_CLIENT_PWD, 1, {1, 2, 3, 4});
  std::vector<BYTE> replyBytes(PACKAGE_BUFFER_SIZE);
  package in(request.data(), static_cast<DWORD>(request.size()));
  package reply;
  reply.Init(replyBytes.data(), merix::CMD_GET_CLIENT_PWD, 1);
  logon.doGetCliPwd(in, reply, 0x0200007F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string home = MakeFuzzHome(L"tolvanesev");
  FuzzInput input(data, size);
  const BYTE reader = input.Byte();
  const std::vector<BYTE> reply = input.Rest();
  switch (reader % 4) {
    case 0: {
      std::vector<merix::RemoteSeat> seats;
      merix::ReadRemoteSeats(reply, seats, L"fuzz");
      for (const merix::RemoteSeat& seat : seats)
        Promise(seat.name.size() <= merix::kRemoteSeatTextMax && seat.mac.size() <= merix::kRemoteSeatTextMax,
                "a seat record keeps texts within its bound");
      break;
    }
    case 1: {
      std::vector<merix::DisklessServer> servers;
      merix::ReadDisklessServers(reply, servers, true);
      break;
    }
    case 2: {
      DWORD found = 0;
      std::vector<DWORD> running;
      merix::ReadOnlineIps(reply.data(), static_cast<DWORD>(reply.size()), found, running);
      Promise(running.size() <= found && running.size() * 56 <= reply.size(), "only whole entries are read");
      break;
    }
    default:
      LogOn(reply);
      break;
  }
  return 0;
}
