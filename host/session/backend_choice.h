#pragma once
// Which library serves each role of a run: the one given with --backend; without
// --real the simulated sibling; with --real the real back-end of the sibling folder that
// says it can work here (the highest preference first), else the simulated sibling with
// --with-simulated, else nothing: the role is absent, with the reason kept for messages.

#include <map>
#include <string>
#include <vector>

namespace netconnect::host {

struct SessionOptions;

struct RoleChoice {
  std::string role;
  std::string path;
  std::string origin;  // how messages name it: "--backend wlan=x.so", "the simulated wlan sibling"
};

struct BackendChoice {
  std::vector<RoleChoice> load;               // in the order of SiblingSet::Roles()
  std::map<std::string, std::string> absent;  // role -> why nothing serves it
};

BackendChoice ChooseBackends(const SessionOptions& options);

// The choice without --real: each role's --backend library or its simulated sibling.
BackendChoice SimulatedChoice(const std::string& simDir, const std::map<std::string, std::string>& overrides);

}  // namespace netconnect::host
