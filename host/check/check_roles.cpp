#include "host/check/check_roles.h"

#include <netconnect/contracts/siblings.h>

namespace netconnect::host::check {

const std::vector<RoleInfo>& AllRoles() {
  using namespace sibling_ids;
  static const std::vector<RoleInfo> roles = {
      {"dialup", RoleKind::Backend, kDialUpClassId, {kDialUpInterfaceId}, 0},
      {"wlan", RoleKind::Backend, kWiFiManClassId, {kWiFiManInterfaceId}, 1},
      {"ndis", RoleKind::Backend, kNdisClassId, {kNdisInterfaceId}, 2},
      {"devicemgr", RoleKind::DeviceMgr, kDeviceMgrClassId, {kDeviceMgrNotifyInterfaceId, kDeviceMgrInterfaceId}, -1},
      {"sim", RoleKind::Sim, kSimClassId, {kSimInterfaceId}, -1},
      {"netinfo", RoleKind::NetInfo, kNetworkInfoClassId, {kNetworkInfoInterfaceId}, -1},
  };
  return roles;
}

const RoleInfo* FindRole(const std::string& name) {
  for (const auto& role : AllRoles()) {
    if (role.name == name) return &role;
  }
  return nullptr;
}

}  // namespace netconnect::host::check
