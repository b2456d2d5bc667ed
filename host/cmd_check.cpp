// netconnect-host check: the contract checks on sibling libraries; the work is in host/check/.
#include <algorithm>

#include "host/check/check_context.h"
#include "host/check/check_roles.h"
#include "host/check/check_run.h"
#include "host/commands.h"
#include "host/library_path.h"
#include "host/sibling_set.h"

namespace netconnect::host {

// Turns the options into a list of role and library pairs and hands it to RunChecks. Role names
// and the timeout are checked before that, so a usage error ends the command before a check runs.
int RunCheck(Context& ctx) {
  const auto seconds = ctx.Args().Number("--timeout");
  const auto only = ctx.Args().Values("--role");
  for (const auto& name : only) {
    if (check::FindRole(name) == nullptr) {
      throw UsageError("unknown role '" + name + "' in --role (expected " + SiblingRoleNames() + ")");
    }
  }
  check::CheckRunOptions options;
  options.siblingDir = ctx.Options().siblingDir;
  // Without --timeout the default of CheckRunOptions stays in force.
  if (seconds) {
    if (*seconds < 1 || *seconds > 3600) throw UsageError("--timeout of check takes 1 to 3600 seconds");
    options.timeout = std::chrono::seconds(*seconds);
  }
  // In role order, whichever order the bindings were given in.
  for (const auto& role : check::AllRoles()) {
    const auto& bindings = ctx.Options().backends;
    if (!only.empty() && std::find(only.begin(), only.end(), role.name) == only.end()) continue;
    // With no --backend at all, each chosen role is checked against its simulated library. As soon
    // as one is bound, only bound roles become targets: with just ndis bound, the list holds ndis
    // alone.
    if (bindings.empty()) {
      options.targets.push_back({role.name, SimulatedSiblingPath(options.siblingDir, role.name)});
    } else if (auto it = bindings.find(role.name); it != bindings.end()) {
      options.targets.push_back({role.name, LibraryPathFromUser(it->second)});
    }
  }
  const auto tally = check::RunChecks(options, ctx.Out());
  // One failed check is enough for kExitFalse.
  return tally.failed == 0 ? kExitOk : kExitFalse;
}

}  // namespace netconnect::host
