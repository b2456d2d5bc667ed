#pragma once
// The one shared lookup through a host container.

#include <netconnect/contracts/host_container.h>

namespace netconnect {

// The interface the container hands out for (classId, interfaceId), or null when the
// container is null, nothing is found, or the container throws.
IBaseInterface* LookUpPlugin(IPluginContainer* container, const char* classId, int interfaceId) noexcept;

// The same, through the container the host handed to the plugin.
IBaseInterface* LookUpPlugin(const char* classId, int interfaceId) noexcept;

}  // namespace netconnect
