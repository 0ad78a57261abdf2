/*
 * Asks servers for their state over links that stay open between calls. Each check connects if
 * needed through Connected, sends a request without a body through Exchange, and decodes the
 * reply. A failed connection closes the socket, and an empty result stands for no usable answer.
 */
#include <monitor/link_checks.h>

#include <merix/log.h>
#include <monitor/list_cut.h>
#include <net/package.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// The lock spans the test and the connect, so no other thread can open or close the socket in
// between. ConnectServer takes the same lock again, so it has to be recursive.
bool Connected(ConsoleSocket& socket, const std::wstring& server, WORD port) {
  AutoLock lock(socket.Lock());
  return socket.IsOpen() || socket.ConnectServer(server.c_str(), port) == 0;
}

// One bare request; the reply when it came back with status 0.
std::optional<std::vector<BYTE>> Exchange(ConsoleSocket& socket, DWORD command) {
  BYTE request[PACKAGE_HEADER_SIZE];
  package out;
  out.Init(request, sizeof request, command, 0);
  std::unique_ptr<BYTE[]> reply;
  DWORD length = 0;
  // The length is checked before the status, which lies in the header.
  if (!socket.ExeCmd2(sizeof request, request, reply, length) || !reply || length < PACKAGE_HEADER_SIZE)
    return std::nullopt;
  package in(reply.get(), length);
  if (!in.IsStatusOk()) return std::nullopt;
  // The copy includes the header, so callers' offsets count from the start of the packet.
  return std::vector<BYTE>(reply.get(), reply.get() + length);
}

}  // namespace

VoiceLinkCheck CheckVoiceLink(ConsoleSocket& socket, const std::wstring& server, WORD port) {
  VoiceLinkCheck check;
  if (!Connected(socket, server, port)) {
    socket.Close();
    return check;
  }
  // Set before the exchange: reached without voiceEnd means the server was connected but gave no
  // usable answer.
  check.reached = true;
  if (const auto reply = Exchange(socket, CMD_MONITOR_HELLO)) check.voiceEnd = ReadVoiceEndState(*reply);
  return check;
}

std::optional<VoiceEndState> ReadVoiceEndState(const std::vector<BYTE>& reply) {
  if (reply.size() < PACKAGE_HEADER_SIZE + 5) return std::nullopt;  // the byte at 40 and the address at 41
  VoiceEndState state;
  state.up = reply[40] != 0;
  // Copied bytewise because offset 41 is not aligned for a DWORD.
  std::memcpy(&state.ipv4, reply.data() + 41, 4);
  return state;
}

// The count comes from the reply itself. All announced rows are read, but KeepListRow decides what
// is kept, so hosts may end up shorter than count and LogListCut is given both numbers. The
// reader's out_of_range on a reply that ends early is left to the caller.
std::vector<std::shared_ptr<tagHostInfo>> ReadHostList(package& reader) {
  std::vector<std::shared_ptr<tagHostInfo>> hosts;
  const DWORD count = reader.ReadU32();
  for (DWORD i = 0; i < count; ++i) {
    auto host = std::make_shared<tagHostInfo>();
    host->ipv4 = reader.ReadU32();
    reader.ReadWStr40(host->name);
    KeepListRow(hosts, std::move(host));
  }
  LogListCut(merix::CMD_QUERY_SUSPECTS, hosts.size(), count);
  return hosts;
}

// An empty result has two causes, and reached tells them apart: false for no connection, true for
// a missing, failed or too short reply.
std::optional<BYTE> CheckChargeAgentLink(ConsoleSocket& socket, const std::wstring& server, WORD port, bool& reached) {
  reached = Connected(socket, server, port);
  if (!reached) {
    socket.Close();
    return std::nullopt;
  }
  const auto reply = Exchange(socket, merix::CMD_QUERY_ASSIST_STATE);
  if (!reply || reply->size() < PACKAGE_HEADER_SIZE + 1) return std::nullopt;
  return (*reply)[40];
}

bool GetHostsFromCloud(ConsoleSocket& socket, const std::wstring& server, WORD port, HostInfoTable& table) {
  if (!Connected(socket, server, port)) {
    AfxLogWrite(AfxGetProgramLog(), L"CUIMainFrame::GetHostsFromCloud->ConnectServer fail!");
    socket.Close();
    return false;
  }
  auto reply = Exchange(socket, merix::CMD_QUERY_SUSPECTS);
  if (!reply) return false;
  std::vector<std::shared_ptr<tagHostInfo>> hosts;
  try {
    package in(reply->data(), static_cast<DWORD>(reply->size()));
    hosts = ReadHostList(in);
  } catch (const std::out_of_range&) {
    AfxLogWrite(AfxGetProgramLog(), L"CUIMainFrame::GetHostsFromCloud->catch!");
    return false;  // the table keeps the last list that could be read
  }
  // Replaced after the whole list has been read, so other threads do not see half of it. A reply
  // with a count of 0 empties the table and still returns true.
  table.Replace(hosts);
  return true;
}
