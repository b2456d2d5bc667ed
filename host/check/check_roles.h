#pragma once
// The sibling roles as `check` drives them, read from the host's one role table: what
// each must answer, and which checks apply to it.

#include <string>
#include <vector>

namespace netconnect::host::check {

enum class RoleKind { Any, Backend, DeviceMgr, Sim, NetInfo };

struct RoleInfo {
  std::string name;  // "dialup", "wlan", "ndis", "devicemgr", "sim", "netinfo"
  RoleKind kind;
  std::string classId;            // what GetCLSID must answer
  std::vector<int> interfaceIds;  // every interface id the role must answer
  int connectType;                // the connection type a back-end serves; -1 for others
};

// Every role, in the order `check` runs them.
const std::vector<RoleInfo>& AllRoles();
// The role called `name`; null when there is none.
const RoleInfo* FindRole(const std::string& name);

}  // namespace netconnect::host::check
