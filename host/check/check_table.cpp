/*
 * Joins the check groups into one list, built on first use and unchanged afterwards, and filters
 * it by role. The group order here is the order in which checks run and are listed in the help.
 */
#include "host/check/check_case.h"

namespace netconnect::host::check {

const std::vector<CheckCase>& AllChecks() {
  static const std::vector<CheckCase> checks = [] {
    std::vector<CheckCase> all;
    for (auto group : {LoadingChecks, CommandChecks, EventChecks, RecordSetChecks, CarrierChecks}) {
      auto cases = group();
      all.insert(all.end(), cases.begin(), cases.end());
    }
    return all;
  }();
  return checks;
}

// The pointers refer into the static list and stay valid until the process ends.
std::vector<const CheckCase*> ChecksFor(const RoleInfo& role) {
  std::vector<const CheckCase*> cases;
  for (const auto& c : AllChecks()) {
    if (c.kind == RoleKind::Any || c.kind == role.kind) cases.push_back(&c);
  }
  return cases;
}

}  // namespace netconnect::host::check
