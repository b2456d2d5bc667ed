/*
 * Fetches back-end interfaces by passing fixed sibling ids to LookUpPlugin, which starts from the
 * host's container. Nothing is cached: a getter repeats its lookup on each call and returns null
 * while there is no container or no match.
 */
#include <netconnect/contracts/siblings.h>
#include <netconnect/logic/CNetConnectLogic.h>

#include "logic/plugin_lookup.h"

namespace {

// The downcast is unchecked, so the ids must name a plugin that implements INetConnectBase; null
// stays null.
INetConnectBase* LookUpBackend(const char* classId, int interfaceId) {
  // Back-ends hand out their INetConnectBase as its IBaseInterface base.
  return static_cast<INetConnectBase*>(netconnect::LookUpPlugin(classId, interfaceId));
}

}  // namespace

CNetConnectLogic::CNetConnectLogic() = default;
CNetConnectLogic::~CNetConnectLogic() = default;

INetConnectBase* CNetConnectLogic::GetIDialUpServiceInterface() {
  return LookUpBackend(sibling_ids::kDialUpClassId, sibling_ids::kDialUpInterfaceId);
}

INetConnectBase* CNetConnectLogic::GetIWiFiManServiceInterface() {
  return LookUpBackend(sibling_ids::kWiFiManClassId, sibling_ids::kWiFiManInterfaceId);
}

INetConnectBase* CNetConnectLogic::GetIWLANServiceInterface() { return GetIWiFiManServiceInterface(); }

INetConnectBase* CNetConnectLogic::GetINDISServiceInterface() {
  return LookUpBackend(sibling_ids::kNdisClassId, sibling_ids::kNdisInterfaceId);
}

IBaseInterface* CNetConnectLogic::GetIMultiDeviceMgrInterface() {
  return netconnect::LookUpPlugin(sibling_ids::kDeviceMgrClassId, sibling_ids::kDeviceMgrInterfaceId);
}
