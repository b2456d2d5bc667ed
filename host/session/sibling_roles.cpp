/*
 * Keeps one fixed table of sibling roles and answers questions about it by name. The lookups and
 * name lists go through SiblingRoles(), whose table is built on first use and never changes
 * afterwards, so the pointers FindSiblingRole returns stay valid between calls.
 * SimulatedSiblingPath works from its arguments alone.
 */
#include "host/session/sibling_roles.h"

#include <netconnect/contracts/siblings.h>
#include <netconnect/netconnect.h>

#include <algorithm>
#include <cstddef>

namespace netconnect::host {

const std::vector<SiblingRole>& SiblingRoles() {
  using netconnect::platform::TracedInterface;
  using namespace sibling_ids;
  // Row order is the order of both name lists. The sim and netinfo rows stop early and keep
  // connectType -1; devicemgr spells out -1 only to reach alsoAnswers.
  static const std::vector<SiblingRole> roles = {
      {"dialup", kDialUpClassId, kDialUpInterfaceId, TracedInterface::Backend, NETCONNECT_DATA::CONNECT_TYPE_DIALUP},
      {"wlan", kWiFiManClassId, kWiFiManInterfaceId, TracedInterface::Backend, NETCONNECT_DATA::CONNECT_TYPE_WLAN},
      {"ndis", kNdisClassId, kNdisInterfaceId, TracedInterface::Backend, NETCONNECT_DATA::CONNECT_TYPE_NDIS},
      {"devicemgr",
       kDeviceMgrClassId,
       kDeviceMgrNotifyInterfaceId,
       TracedInterface::DeviceMgrNotify,
       -1,
       {kDeviceMgrInterfaceId}},
      {"sim", kSimClassId, kSimInterfaceId, TracedInterface::Sim},
      {"netinfo", kNetworkInfoClassId, kNetworkInfoInterfaceId, TracedInterface::NetworkInfo},
  };
  return roles;
}

const SiblingRole* FindSiblingRole(const std::string& name) {
  const auto& roles = SiblingRoles();
  const auto found = std::find_if(roles.begin(), roles.end(), [&](const SiblingRole& r) { return r.name == name; });
  return found == roles.end() ? nullptr : &*found;
}

bool IsSiblingRole(const std::string& name) { return FindSiblingRole(name) != nullptr; }

std::vector<std::string> SiblingRoleList() {
  std::vector<std::string> names;
  for (const auto& role : SiblingRoles()) names.push_back(role.name);
  return names;
}

std::string SiblingRoleNames() {
  const auto& roles = SiblingRoles();
  std::string names;
  for (std::size_t i = 0; i < roles.size(); ++i) {
    // The first name gets no prefix, the last gets " or ", those between get ", "; testing i == 0
    // first keeps a single name bare.
    names += (i == 0 ? "" : i + 1 == roles.size() ? " or " : ", ") + roles[i].name;
  }
  return names;
}

std::string SimulatedSiblingPath(const std::string& simDir, const std::string& role) {
  return simDir + "/libsim_" + (role == "sim" ? std::string("simcard") : role) + ".so";
}

}  // namespace netconnect::host
