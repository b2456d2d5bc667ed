#pragma once
// One contract check of `netconnect-host check`: what it is called, which roles it
// applies to, and the function that runs it inside a forked child.

#include <stdexcept>
#include <string>
#include <vector>

#include "host/check/check_roles.h"

namespace netconnect::host::check {

class CheckContext;

// Thrown by a check function: the contract was broken; the text is the reason shown.
struct CheckFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A check function returns the reason shown on its PASS line, or throws CheckFailed.
using CheckFn = std::string (*)(CheckContext& ctx);

struct CheckCase {
  const char* name;     // "connect", "status-walk", ...
  RoleKind kind;        // the roles it applies to; RoleKind::Any: every role
  const char* summary;  // one line for the README and `help check`
  CheckFn run;
};

// Every check, in the order they run for a role.
const std::vector<CheckCase>& AllChecks();
// The checks that apply to `role`, in order.
std::vector<const CheckCase*> ChecksFor(const RoleInfo& role);

// The check groups, one per file; AllChecks joins them in this order.
std::vector<CheckCase> LoadingChecks();
std::vector<CheckCase> CommandChecks();
std::vector<CheckCase> EventChecks();
std::vector<CheckCase> RecordSetChecks();
std::vector<CheckCase> CarrierChecks();

}  // namespace netconnect::host::check
