// The configuration tool's readers of what reaches it by UDP: the discovery datagram (anyone on
// the network may send one) and the billing agent's replies. Only a datagram naming its own
// sender lists a server, the list stays bounded, and a reply's text stays within its field.
#include <string>

#include "agent_protocol.h"
#include "discovered_servers.h"
#include "fuzz_input.h"

namespace {

using agentconfig::DiscoveredServers;

constexpr DWORD kRequests[] = {agentconfig::CMD_APPLY_SETTINGS,  agentconfig::CMD_DB_STATE,
                               agentconfig::CMD_TEST_CONNECTION, agentconfig::CMD_CONNECT_SERVER,
                               agentconfig::CMD_SERVER_STATE,    agentconfig::CMD_DISCONNECT_SERVER};

void ReadDiscovery(FuzzInput& input) {
  DiscoveredServers servers(4);
  const auto now = agentconfig::DiscoveryClock::now();
  while (!input.Empty()) {
    const DWORD sender = input.U32();
    const std::vector<BYTE> body = input.Take(input.Byte());
    const auto* text = reinterpret_cast<const char*>(body.data());
    const auto verdict = servers.Heard(sender, text, body.size(), now);
    if (verdict == DiscoveredServers::Verdict::Listed || verdict == DiscoveredServers::Verdict::Known)
      Promise(agentconfig::AnnouncedAddress(text, body.size()) == agentconfig::DottedAddress(sender),
              "a server is listed by its own announcement only");
    Promise(servers.Size() <= 4, "the server list stays bounded");
  }
}

void ReadAgentReply(DWORD request, const std::vector<BYTE>& datagram) {
  if (!agentconfig::RejectReason(datagram.data(), datagram.size(), request).empty()) return;
  const agentconfig::AgentReply reply = agentconfig::ReadReply(datagram.data(), datagram.size(), request);
  const bool address = request == agentconfig::CMD_CONNECT_SERVER || request == agentconfig::CMD_SERVER_STATE;
  Promise(reply.text.size() <= (address ? 31u : 1023u), "a reply's text stays within its field");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const uint8_t kind = input.Byte() % (std::size(kRequests) + 1);
  if (kind == std::size(kRequests))
    ReadDiscovery(input);
  else
    ReadAgentReply(kRequests[kind], input.Rest());
  return 0;
}
