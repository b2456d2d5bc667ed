// netconnect-host check: the contract checks on sibling libraries; the work is in host/check/.
#include <algorithm>

#include "host/check/check_context.h"
#include "host/check/check_roles.h"
#include "host/check/check_run.h"
#include "host/cli/suggestions.h"
#include "host/commands/commands.h"
#include "host/session/backend_choice.h"
#include "host/session/library_path.h"
#include "host/session/sibling_set.h"

namespace netconnect::host {

int RunCheck(Context& ctx) {
  const auto seconds = ctx.Args().Number("--timeout");
  std::vector<std::string> only;
  for (const auto& given : ctx.Args().Values("--role")) {
    // Lowered here because the loop below compares it with role.name exactly; the error still
    // quotes the word as given.
    only.push_back(LowerAscii(given));
    if (check::FindRole(only.back()) == nullptr) {
      throw UsageError("unknown role '" + given + "' in --role (expected " + SiblingRoleNames() + ")" +
                       DidYouMean(only.back(), SiblingRoleList()));
    }
  }
  check::CheckRunOptions options;
  options.siblingDir = ctx.Options().siblingDir;
  // Without --timeout the default of CheckRunOptions stands; the range is checked before the value
  // becomes chrono seconds.
  if (seconds) {
    if (*seconds < 1 || *seconds > 3600) throw UsageError("--timeout of check takes 1 to 3600 seconds");
    options.timeout = std::chrono::seconds(*seconds);
  }
  // --real checks what a run with the same options would load: each role's chosen module.
  const BackendChoice chosen = ctx.Options().real ? ChooseBackends(ctx.Options()) : BackendChoice{};
  // In role order, whichever order the bindings were given in.
  for (const auto& role : check::AllRoles()) {
    const auto& bindings = ctx.Options().backends;
    // An empty list means no filter. Walking the roles rather than the list also makes a repeated
    // --role count once: "SIM" and "sim" yield one target at most.
    if (!only.empty() && std::find(only.begin(), only.end(), role.name) == only.end()) continue;
    if (ctx.Options().real) {
      const auto load = std::find_if(chosen.load.begin(), chosen.load.end(),
                                     [&](const RoleChoice& choice) { return choice.role == role.name; });
      // A role for which ChooseBackends gave no module is left out here, not counted as a failure.
      if (load != chosen.load.end()) options.targets.push_back({role.name, load->path});
    } else if (bindings.empty()) {
      options.targets.push_back({role.name, SimulatedSiblingPath(options.siblingDir, role.name)});
    } else if (auto it = bindings.find(role.name); it != bindings.end()) {
      // Once a binding is given, only bound roles become targets; no simulated sibling fills in
      // for the others.
      options.targets.push_back({role.name, LibraryPathFromUser(it->second)});
    }
  }
  const auto tally = check::RunChecks(options, ctx.Out());
  if (tally.failed == 0) return kExitOk;
  // The total is the sum of both counts: 2 failed and 10 passed read "2 of 12 checks failed".
  ctx.Out().Error("check: " + std::to_string(tally.failed) + " of " + std::to_string(tally.passed + tally.failed) +
                      " checks failed (the FAIL lines say why)",
                  kExitFalse);
  return kExitFalse;
}

}  // namespace netconnect::host
