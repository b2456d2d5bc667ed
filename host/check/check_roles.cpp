/*
 * Translates the host's sibling role table into the form the checks use. The translation runs
 * once, on first use, and the result lives until the process ends, so pointers from FindRole stay
 * valid.
 */
#include "host/check/check_roles.h"

#include "host/session/sibling_roles.h"

namespace netconnect::host::check {

namespace {

RoleKind KindOf(const SiblingRole& role) {
  using netconnect::platform::TracedInterface;
  switch (role.traced) {
    case TracedInterface::Backend:
      return RoleKind::Backend;
    case TracedInterface::DeviceMgrNotify:
      return RoleKind::DeviceMgr;
    case TracedInterface::Sim:
      return RoleKind::Sim;
    case TracedInterface::NetworkInfo:
      return RoleKind::NetInfo;
  }
  // Reached only by a value outside the cases above; such a role gets just the checks meant for
  // every role.
  return RoleKind::Any;
}

}  // namespace

const std::vector<RoleInfo>& AllRoles() {
  static const std::vector<RoleInfo> roles = [] {
    std::vector<RoleInfo> read;
    for (const SiblingRole& role : SiblingRoles()) {
      // The role's main id goes first because CheckContext takes the front one as the back-end
      // interface.
      std::vector<int> ids = {role.interfaceId};
      ids.insert(ids.end(), role.alsoAnswers.begin(), role.alsoAnswers.end());
      read.push_back({role.name, KindOf(role), role.classId, ids, role.connectType});
    }
    return read;
  }();
  return roles;
}

const RoleInfo* FindRole(const std::string& name) {
  for (const auto& role : AllRoles()) {
    if (role.name == name) return &role;
  }
  return nullptr;
}

}  // namespace netconnect::host::check
