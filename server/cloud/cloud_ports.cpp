/*
 * Gathers the configured cloud, remote database, diskless and discovery ports into one value.
 */
#include <server/cloud/cloud_ports.h>

namespace merix {

CloudPorts CloudPorts::Configured() {
  return {ConfiguredPort(ServicePort::Cloud), ConfiguredPort(ServicePort::RemoteDb),
          ConfiguredPort(ServicePort::Diskless), ConfiguredPort(ServicePort::Discovery)};
}

}  // namespace merix
