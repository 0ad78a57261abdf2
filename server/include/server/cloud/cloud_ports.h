#pragma once
#include <net/protocol/ports.h>

namespace merix {

// The ports of the cloud service and of the peers it reaches.
struct CloudPorts {
  WORD service = kCloudServicePort;
  WORD remoteDb = kRemoteDbPort;
  WORD diskless = kDisklessPort;
  WORD discovery = kDiscoveryPort;

  // As the configuration store (or a test's override) sets them.
  static CloudPorts Configured();
};

}  // namespace merix
