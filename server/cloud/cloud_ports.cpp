#include <server/cloud/cloud_ports.h>

#include <cstdlib>

namespace merix {

namespace {

WORD PortFromEnvironment(const char* name, WORD fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  return (*end == '\0' && value > 0 && value < 65536) ? static_cast<WORD>(value) : fallback;
}

}  // namespace

CloudPorts CloudPorts::FromEnvironment() {
  CloudPorts ports;
  ports.service = PortFromEnvironment("TOLVANE_CLOUD_PORT", ports.service);
  ports.remoteDb = PortFromEnvironment("TOLVANE_DB_PORT", ports.remoteDb);
  ports.diskless = PortFromEnvironment("TOLVANE_DISKLESS_PORT", ports.diskless);
  ports.discovery = PortFromEnvironment("TOLVANE_DISCOVERY_PORT", ports.discovery);
  return ports;
}

}  // namespace merix
