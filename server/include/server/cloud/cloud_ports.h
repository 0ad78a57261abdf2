#pragma once
#include <win/types.h>

namespace merix {

// The ports of the cloud service and of the peers it reaches. Each can be moved by an
// environment variable (TOLVANE_CLOUD_PORT, TOLVANE_DB_PORT, TOLVANE_DISKLESS_PORT,
// TOLVANE_DISCOVERY_PORT) so that tests can run beside one another.
struct CloudPorts {
  WORD service = 6998;
  WORD remoteDb = 5762;
  WORD diskless = 5765;
  WORD discovery = 5560;

  static CloudPorts FromEnvironment();
};

}  // namespace merix
