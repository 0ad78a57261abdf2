/*
 * Looks up a service's port in one table and decides which address the services bind to. A valid
 * environment variable wins over the stored setting, which wins over the default.
 */
#include <net/protocol/ports.h>

#include <merix/config.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <string>
#include <cstdlib>
#include <iterator>

namespace {

struct PortEntry {
  ServicePort port;
  const wchar_t* key;
  WORD defaultPort;
  const char* testOverride;  // environment variable, or null
};

constexpr PortEntry kPorts[] = {
    {ServicePort::Voice, L"voiceport", kVoiceServicePort, nullptr},
    {ServicePort::MonitorPush, L"monitorport", kMonitorPushPort, nullptr},
    {ServicePort::VoiceEnd, L"voiceendport", kVoiceEndPort, nullptr},
    {ServicePort::Cloud, L"cloudport", kCloudServicePort, "TOLVANE_CLOUD_PORT"},
    {ServicePort::RemoteDb, L"dbport", kRemoteDbPort, "TOLVANE_DB_PORT"},
    {ServicePort::Diskless, L"disklessport", kDisklessPort, "TOLVANE_DISKLESS_PORT"},
    {ServicePort::Discovery, L"discoveryport", kDiscoveryPort, "TOLVANE_DISCOVERY_PORT"},
    {ServicePort::EvasionPush, L"evasionport", kEvasionPushPort, nullptr},
    {ServicePort::SeatAgent, L"seatagentport", kSeatAgentPort, nullptr},
};

// A decimal port from 1 to 65535 in the variable; false when it is unset or anything else.
bool PortFromEnvironment(const char* name, WORD& port) {
  // Ports without an override have a null name, which getenv must not receive.
  const char* text = name ? std::getenv(name) : nullptr;
  if (!text || !*text) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  // Trailing characters reject the whole text, so "6998x" counts as unset. "-1" wraps to a huge
  // value and fails the upper bound.
  if (*end != '\0' || value == 0 || value > 65535) return false;
  port = static_cast<WORD>(value);
  return true;
}

}  // namespace

WORD ConfiguredPort(ServicePort port) {
  // Used without a check for the end, so each ServicePort needs a row in kPorts.
  const PortEntry* entry =
      std::find_if(std::begin(kPorts), std::end(kPorts), [port](const PortEntry& e) { return e.port == port; });
  WORD value = 0;
  if (PortFromEnvironment(entry->testOverride, value)) return value;
  return static_cast<WORD>(AfxGetConfigInt(L"config", entry->key, entry->defaultPort));
}

DWORD ServiceListenAddress(const wchar_t* serverAddress) {
  std::string text;
  // A null address gives an empty text, and '?' makes inet_pton fail; both count as not loopback.
  for (const wchar_t* c = serverAddress; c && *c; ++c) text.push_back(*c < 128 ? static_cast<char>(*c) : '?');
  in_addr server{};
  const bool loopback = ::inet_pton(AF_INET, text.c_str(), &server) == 1 && (ntohl(server.s_addr) >> 24) == 127;
  // 0 means every address and reads the same in either byte order.
  return loopback ? htonl(INADDR_LOOPBACK) : 0;
}
