#include "host/session/backend_reason.h"

#include <netconnect/contracts/siblings.h>

#include "host/session/sibling_set.h"

namespace netconnect::host {

INetConnectBase* ConnectionBackend(netconnect::platform::PluginContainer& container, const std::string& role) {
  const int interfaceId = role == "dialup" ? sibling_ids::kDialUpInterfaceId
                          : role == "wlan" ? sibling_ids::kWiFiManInterfaceId
                          : role == "ndis" ? sibling_ids::kNdisInterfaceId
                                           : -1;
  if (interfaceId < 0) return nullptr;
  for (const auto& [name, classId] : SiblingSet::Roles()) {
    IBaseInterface* found = nullptr;
    if (name == role && container.QueryPluginInterface(classId.c_str(), interfaceId, &found)) {
      return static_cast<INetConnectBase*>(found);
    }
  }
  return nullptr;
}

std::string LastErrorText(netconnect::platform::PluginContainer& container, const BackendDescriptor& descriptor,
                          bool always) {
  if (descriptor.errors.empty() && !always) return {};
  INetConnectBase* backend = ConnectionBackend(container, descriptor.role);
  if (backend == nullptr) return {};
  const int code = backend->GetLastError();
  if (code == 0) return {};
  const std::string text = descriptor.ErrorText(code);
  return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace netconnect::host
