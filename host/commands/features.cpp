// features: the plugin's feature set, or whether one name is enabled in it.
#include <netconnect/logic/CNetConnectLogic.h>

#include <string>
#include <vector>

#include "host/commands/commands.h"

namespace netconnect::host {

int RunFeatures(Context& ctx) {
  const auto check = ctx.Args().Value("--check");
  if (check) {
    // The name is passed on unchanged, and the exit code carries the answer for scripts: kExitOk
    // when enabled, kExitFalse when not.
    const bool enabled = CNetConnectLogic::IsFuncEnable(check->c_str());
    ctx.Out().Record({{"feature", *check}, {"enabled", enabled}});
    if (enabled) return kExitOk;
    ctx.Out().Error("features: '" + *check + "' is not enabled (names are exact and case-sensitive; --feature " +
                        *check + " enables it)",
                    kExitFalse);
    return kExitFalse;
  }
  std::vector<std::vector<FieldValue>> rows;
  rows.reserve(CNetConnectLogic::m_setFuncEnable.size());
  // Each name becomes a row of one cell; an empty set gives a table without rows and still
  // kExitOk.
  for (const auto& name : CNetConnectLogic::m_setFuncEnable) rows.push_back({name});
  ctx.Out().Table("features", {"name"}, rows);
  return kExitOk;
}

}  // namespace netconnect::host
