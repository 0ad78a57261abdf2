/*
 * Answers the commands that peers send to the cloud service. OnReceive asks the gate whether the
 * peer may send the command, then Dispatch reads the request and fills the reply, handing the work
 * to the seat map, the white list, the evasion watch, the history or the logon. The seat map is
 * shared, so the handlers here touch it only under its lock. An exception that leaves a handler
 * ends in OnReceive, and whatever the reply holds by then stays in it.
 */
#include <server/cloud/cloud_sev.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include <merix/config.h>
#include <net/package.h>
#include <net/protocol/cloud_commands.h>
#include <server/cloud/name_text.h>
#include <server/cloud/update_files.h>
#include <win/unicode.h>

#include <server/cloud/cloud_log.h>
#include "cloud_time.h"

namespace merix {

namespace {

// For these two kinds the upload lists names; any other kind is read as a list of 32-bit
// addresses.
constexpr DWORD kUploadByName = 6;
constexpr DWORD kUploadByNameToo = 10;

// The names of a white-list request, at most the count it gives and most; a name past its
// reader's bound ends them, and its error is handed back so that the names before it still count.
std::exception_ptr ReadWhiteNames(package& request, DWORD most, std::vector<std::wstring>& names) {
  // The count comes from the sender, so the caller's bound limits the loop.
  const DWORD n = std::min(request.ReadU32(), most);
  try {
    for (DWORD i = 0; i < n; ++i) {
      wchar_t name[20];
      request.ReadWStr20(name);
      names.emplace_back(name);
    }
  } catch (const std::out_of_range&) {
    // If the third of five names is too long, names holds the first two and the caller decides
    // when to raise the error.
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace

int CCloudSev::OnAccept(INetModule* module, SOCKET connection) {
  m_gate.OnAccept(module, connection);
  return 0;
}

int CCloudSev::OnReceive(INetModule* module, SOCKET connection, BYTE* request, BYTE* reply) {
  package in(request, PackageLength(request));
  const DWORD peer = PeerGate::PeerOf(module, connection);
  // Admission is settled before any field of the body is read, and a refused peer gets no error
  // text.
  if (!m_gate.Admits(peer, in.Command(), CloudCommandRole(in.Command()))) {
    PeerGate::NoReply(reply);
    return 0;
  }
  package out;
  // Command and sequence are repeated so that the sender can match the reply to its request.
  out.Init(reply, in.Command(), in.Sequence());
  try {
    Dispatch(in, out, peer);
  } catch (...) {
    CloudNoise(L"CCloudSev::OnReceive catch!!!");
  }
  return 0;
}

void CCloudSev::OnClose(INetModule*, SOCKET connection) { m_gate.OnClose(connection); }

void CCloudSev::Dispatch(package& request, package& reply, DWORD peer) {
  switch (request.Command()) {
    case CMD_ASSIST_UPLOAD:
      // Without a fresh, non-zero status from the agent the upload is dropped and the seats keep
      // their flags.
      if (IsAssistOnline()) doAssistUpload(request);
      break;
    // Needs no work, but without its own case it would be answered as an unknown command.
    case CMD_ASSIST_IDLE:
      break;
    case CMD_ASSIST_CLEAR:
      m_watch.ClearTable(CloudNow());
      break;
    case CMD_ASSIST_UPDATE_LIST:
      WriteUpdateList(UpdateSet::Assist, m_updateValues, reply);
      break;
    case CMD_ASSIST_UPDATE_CHUNK:
      WriteUpdateChunk(UpdateSet::Assist, request, reply);
      break;
    case CMD_ASSIST_STATUS: {
      // Fields are read in order, so this one must be consumed to reach the status byte.
      request.ReadU32();  // the agent's address
      BYTE status = request.ReadByte();
      m_agent.Report(status, CloudNow());
      break;
    }
    case CMD_NOTIFY_CLIENTLOCK:
      doClientLock(request, peer);
      break;
    case CMD_ADD_WHITEUSER:
      doAddWhiteUser(request, reply);
      break;
    case CMD_QUERY_ASSIST_STATE:
      reply.WriteByte(IsAssistOnline());
      break;
    case CMD_QUERY_EVASION:
      doQueryEvasion(reply);
      break;
    case CMD_QUERY_EVASION_HISTORY:
      m_history.WriteHistory(reply, m_watch.CountCurrent());
      break;
    case CMD_DELETE_WHITEUSER:
      doDeleteWhiteUser(request);
      break;
    case CMD_QUERY_WHITEUSER:
      m_whiteList.WriteAll(reply);
      break;
    case CMD_GET_CLIENT_PWD:
      m_logon.doGetCliPwd(request, reply, peer);
      break;
    case CMD_CLEAR_EVASION_HISTORY:
      if (!m_history.Clear()) reply.SetError(L"clear evasion history fail.");
      break;
    case CMD_MONITOR_UPDATE_LIST:
      WriteUpdateList(UpdateSet::Monitor, m_updateValues, reply);
      break;
    case CMD_MONITOR_UPDATE_CHUNK:
      WriteUpdateChunk(UpdateSet::Monitor, request, reply);
      break;
    case CMD_QUERY_SUSPECTS:
      doQuerySuspects(reply);
      break;
    default:
      CloudNoise(L"CCloudSev::OnReceive[unknow command]!!!");
      reply.SetError(L"unknow command.");
      break;
  }
}

// Sets AssistOnline on every seat from one upload. The list is taken as complete, so a seat
// missing from it is set to 0: with seats A and B and an upload naming A, A gets 1 and B gets 0.
// The whole list is read before the lock is taken, so a request that fails to read changes no
// flag.
void CCloudSev::doAssistUpload(package& request) {
  try {
    DWORD kind = request.ReadU32();
    DWORD n = request.ReadU32();
    if (n == 0) return;  // an empty upload leaves the flags as they are
    if (kind == kUploadByName || kind == kUploadByNameToo) {
      bool debug = CloudDebug();
      // A set of the names, so that an upload costs one look-up per seat however many it names.
      std::unordered_set<std::wstring> names;
      for (DWORD i = 0; i < n; ++i) {
        wchar_t name[64];
        request.ReadWStr64(name);
        names.insert(CaseFoldedName(name));
        if (debug) CloudNoise(L"计费在线主机：%s", name);
      }
      AutoLock lock(m_seats.Lock());
      for (auto& entry : m_seats.Map()) {
        tagCloudClientInfo& seat = *entry.second;
        seat.AssistOnline = names.contains(CaseFoldedName(seat.name)) ? 1 : 0;
      }
      return;
    }
    std::vector<DWORD> ips;
    for (DWORD i = 0; i < n; ++i) ips.push_back(request.ReadU32());
    // The binary search below needs the addresses in order.
    std::sort(ips.begin(), ips.end());
    AutoLock lock(m_seats.Lock());
    for (auto& entry : m_seats.Map())
      entry.second->AssistOnline = std::binary_search(ips.begin(), ips.end(), entry.first) ? 1 : 0;
  } catch (...) {
    CloudNoise(L"CCloudSev::doAssistUpload catch!");
  }
}

void CCloudSev::doClientLock(package& request, DWORD peer) {
  // A lock agent speaks for its own seat alone: the address the body names is not trusted.
  request.ReadU32();
  const DWORD ip = peer;
  BYTE locked = request.ReadByte();
  AutoLock lock(m_seats.Lock());
  auto found = m_seats.Map().find(ip);
  // A peer without a seat is ignored; no seat is created for it.
  if (found == m_seats.Map().end()) return;
  found->second->Lock = locked;
  found->second->lockTime = CloudNow();
  if (CloudDebug())
    CloudNoise(L"CCloudSev::OnReceive[CMD_NOTIFY_CLIENTLOCK]->recv  from client,ip=%s,bLock=%d", IpText(ip).c_str(),
               static_cast<int>(locked));
}

// Names are stored first, then answered, then passed to the watch. The bound allows 44 bytes a
// name in the reply, 4 plus 20 two-byte characters, after 4 bytes for the count.
void CCloudSev::doAddWhiteUser(package& request, package& reply) {
  // The reply reports every name added: a count and names of up to 19 characters must fit it.
  constexpr DWORD kMostNames = (PACKAGE_BUFFER_SIZE - PACKAGE_HEADER_SIZE - 4) / (4 + 2 * 20);
  std::vector<std::wstring> names;
  const std::exception_ptr cut = ReadWhiteNames(request, kMostNames, names);
  // Only names that are on the list afterwards are answered, and only they exempt seats.
  const std::vector<std::wstring> added = m_whiteList.Add(names);
  reply.WriteU32(static_cast<DWORD>(added.size()));
  for (const std::wstring& name : added) reply.WriteWStr(name.c_str());
  m_watch.WhiteUsersAdded(added, CloudNow());
  // Rethrown last, so that the names before the faulty one have already been added and answered.
  if (cut) std::rethrow_exception(cut);
}

void CCloudSev::doDeleteWhiteUser(package& request) {
  // As many names as a request can hold (the shortest field is six bytes), in one transaction.
  constexpr DWORD kMostNames = (PACKAGE_BUFFER_SIZE - PACKAGE_HEADER_SIZE - 4) / 6;
  std::vector<std::wstring> names;
  const std::exception_ptr cut = ReadWhiteNames(request, kMostNames, names);
  m_whiteList.Delete(names);
  // The watch gets every name that was read, whereas the adding command passes on only those the
  // list accepted.
  m_watch.WhiteUsersDeleted(names);
  if (cut) std::rethrow_exception(cut);
}

void CCloudSev::doQueryEvasion(package& reply) {
  // Read again for each query, so that a changed setting takes effect without a restart.
  ReadEvasionTimeout();
  DWORD historyCount = m_history.Count();
  m_watch.WriteCurrent(reply);
  reply.WriteU32(historyCount);
}

// The number of entries is known only at the end, so a 0 is written first and patched later. When
// the reply is full the list stops early, and the count still matches the entries written.
void CCloudSev::doQuerySuspects(package& reply) {
  DWORD countOffset = reply.Position();
  try {
    reply.WriteU32(0);
    DWORD count = 0;
    AutoLock lock(m_seats.Lock());
    for (auto& entry : m_seats.Map()) {
      const tagCloudClientInfo& seat = *entry.second;
      // A seat with CoundOnline set and AssistOnline clear is listed even when OnEvasion is 0; one
      // with both OnEvasion and CoundOnline clear is skipped.
      if (!seat.OnEvasion && !(seat.CoundOnline && !seat.AssistOnline)) continue;
      std::wstring name = CutText(seat.name, kListedTextMax);
      // Checked before writing, with 4 bytes for the address plus the name's field, so that no
      // entry is left half written.
      if (reply.Position() + 4 + WStrFieldSize(name) > reply.Capacity()) break;
      reply.WriteU32(seat.ip);
      reply.WriteWStr(name.c_str());
      ++count;
    }
    reply.PatchU32(countOffset, count);
  } catch (...) {
    // Goes back to where the list began, so that the error is not written after a partial list.
    reply.SetPosition(countOffset);
    reply.SetError(L"catch.");
  }
}

}  // namespace merix
