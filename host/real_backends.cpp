/*
 * Adds library paths for real back-ends by role; emplace never replaces an entry, so a role the
 * caller has already bound keeps its library.
 */
#include "host/real_backends.h"

#include "backends/modem/modem_port.h"

namespace netconnect::host {

void AddRealBackends(const std::string& libDir, std::map<std::string, std::string>& backends) {
  backends.emplace("ndis", libDir + "/libreal_ndis.so");
  if (netconnect::backends::ConfiguredModemPort().empty()) return;
  for (const char* role : {"dialup", "sim", "netinfo"}) {
    backends.emplace(role, libDir + "/libreal_modem_" + role + ".so");
  }
}

}  // namespace netconnect::host
