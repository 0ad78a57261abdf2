/*
 * Reads facts about the host from /proc, the interface list, the settings and the environment.
 * Nothing is cached: each call asks its source again. LocalAgentAddress works on the list
 * InterfaceAddresses returns and needs it only when no usable address is configured. Ports and the
 * wait fall back to constants when the environment gives no usable number.
 */
#include "host_facts.h"

#include "agent_channel.h"
#include "discovery_listener.h"

#include <merix/config.h>
#include <win/unicode.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace agentconfig {
namespace {

WORD PortFromEnvironment(const char* name, WORD fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  const long port = std::strtol(text, nullptr, 10);
  // Text without leading digits parses as 0 and so takes the fallback, as does 70000.
  return port > 0 && port < 65536 ? static_cast<WORD>(port) : fallback;
}

}  // namespace

bool IsProcessRunning(const std::string& name) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream comm(entry.path() / "comm");
    std::string running;
    // A process that ended since the listing has no readable comm and is passed over.
    if (std::getline(comm, running) && running == name) return true;
  }
  return false;
}

bool BillingInterfaceRunning() {
  const char* name = std::getenv("TOLVANE_BILLING_INTERFACE");
  return IsProcessRunning(name && *name ? name : "sorvane");
}

std::vector<DWORD> InterfaceAddresses() {
  std::vector<DWORD> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  // An interface can have no address at all, so ifa_addr is tested before its family.
  for (ifaddrs* item = list; item; item = item->ifa_next)
    if (item->ifa_addr && item->ifa_addr->sa_family == AF_INET)
      addresses.push_back(reinterpret_cast<sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr);
  freeifaddrs(list);
  return addresses;
}

DWORD LocalAgentAddress(const std::vector<DWORD>& interfaces) {
  wchar_t text[64];
  AfxGetConfigString(L"config", L"localip", text, 64, L"");
  in_addr configured{};
  if (text[0] && inet_pton(AF_INET, WideToUtf8(text).c_str(), &configured) == 1) return configured.s_addr;
  for (DWORD address : interfaces)
    if ((ntohl(address) >> 24) != 127) return address;
  return 0;
}

WORD AgentPort() { return PortFromEnvironment("TOLVANE_AGENT_PORT", kAgentPort); }
WORD DiscoveryPort() { return PortFromEnvironment("TOLVANE_DISCOVERY_PORT", kDiscoveryPort); }

int AgentReplyWaitMs() {
  const char* text = std::getenv("TOLVANE_AGENT_WAIT_MS");
  const long ms = text ? std::strtol(text, nullptr, 10) : 0;
  // The variable can only shorten the wait: zero, negative or larger values give kReplyWaitMs.
  return ms > 0 && ms <= kReplyWaitMs ? static_cast<int>(ms) : kReplyWaitMs;
}

}  // namespace agentconfig
