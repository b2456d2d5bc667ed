#pragma once
// The roles a sibling plugin can serve, in the order a run loads them: each one's name,
// the class id it must answer, the interface the plugin calls and how --trace wraps it.
// One table: loading, --backend, --real, tracing, the reasons of refusals
// and the checks read it, and a new back-end of a role adds nothing to it.

#include <string>
#include <vector>

#include "platform/tracing/tracing_siblings.h"

namespace netconnect::host {

struct SiblingRole {
  std::string name;
  std::string classId;
  int interfaceId = 0;  // the interface the plugin calls
  netconnect::platform::TracedInterface traced = netconnect::platform::TracedInterface::Backend;
  int connectType = -1;               // the connection type it serves; -1 for the other roles
  std::vector<int> alsoAnswers = {};  // further interface ids the role must answer

  // Serves a connection type: its interface is an INetConnectBase, with GetLastError.
  bool Connection() const { return connectType >= 0; }
};

const std::vector<SiblingRole>& SiblingRoles();
// The role called `name`; null when there is none.
const SiblingRole* FindSiblingRole(const std::string& name);
// Whether `name` is one of SiblingRoles().
bool IsSiblingRole(const std::string& name);
// "dialup, wlan, ndis, devicemgr, sim or netinfo": the roles, for messages that list them.
std::string SiblingRoleNames();
// The roles' names, in that order.
std::vector<std::string> SiblingRoleList();
// The simulated sibling of `role` in `simDir` (the "sim" role is the simcard plugin).
std::string SimulatedSiblingPath(const std::string& simDir, const std::string& role);

}  // namespace netconnect::host
