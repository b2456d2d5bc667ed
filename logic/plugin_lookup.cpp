#include "logic/plugin_lookup.h"

#include "logic/host_container.h"

namespace netconnect {

IBaseInterface* LookUpPlugin(IPluginContainer* container, const char* classId, int interfaceId) noexcept {
  if (container == nullptr) return nullptr;
  IBaseInterface* found = nullptr;
  try {
    // The result is not trusted: only a non-null out pointer counts as found.
    container->QueryPluginInterface(classId, interfaceId, &found);
  } catch (...) {
    return nullptr;
  }
  return found;
}

IBaseInterface* LookUpPlugin(const char* classId, int interfaceId) noexcept {
  return LookUpPlugin(HostContainer(), classId, interfaceId);
}

}  // namespace netconnect
