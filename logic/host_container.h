#pragma once
// The one way service/ and logic/ reach the host container the plugin was handed, so
// that neither includes the plugin object's header (which itself builds on the service).

#include <netconnect/contracts/host_container.h>

namespace netconnect {

// The container every lookup of the library starts from (CNetConnectPlugin's
// process-wide pointer, kept in plugin/host_container.cpp apart from the plugin object);
// null until the host hands one over.
IPluginContainer* HostContainer() noexcept;

}  // namespace netconnect
