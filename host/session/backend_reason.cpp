/*
 * Turns a back-end's last error code into words: the role leads through the container to the
 * module's connection interface, and the descriptor supplies the text for the code it answers.
 */
#include "host/session/backend_reason.h"

#include <netconnect/contracts/siblings.h>

#include "host/session/sibling_roles.h"

namespace netconnect::host {

INetConnectBase* ConnectionBackend(netconnect::platform::PluginContainer& container, const std::string& role) {
  const SiblingRole* found = FindSiblingRole(role);
  // The cast at the end holds only for connection roles, so other roles are turned away before the
  // container is queried.
  if (found == nullptr || !found->Connection()) return nullptr;
  IBaseInterface* object = nullptr;
  if (!container.QueryPluginInterface(found->classId.c_str(), found->interfaceId, &object)) return nullptr;
  return static_cast<INetConnectBase*>(object);
}

std::string LastErrorText(netconnect::platform::PluginContainer& container, const BackendDescriptor& descriptor,
                          AskBackend ask) {
  if (descriptor.errors.empty() && ask == AskBackend::WhenItNamesCodes) return {};
  INetConnectBase* backend = ConnectionBackend(container, descriptor.role);
  if (backend == nullptr) return {};
  const int code = backend->GetLastError();
  if (code == 0) return {};
  const std::string text = descriptor.ErrorText(code);
  return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace netconnect::host
