// roaming: the library's roaming decision from the SIM's IMSI and the registered network's
// code, with the reason worked out from what the simulated SIM and network-information
// plugins journal or, for other plugins, from asking them again.
#include <netconnect/contracts/siblings.h>
#include <netconnect/logic/CNetConnectLogic.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "host/commands/carrier_report.h"
#include "host/commands/commands.h"

namespace netconnect::host {

namespace {

constexpr std::size_t kCodeLength = 5;

// A sibling that is not simulated keeps no journal: ask it once more, so the codes beside
// the library's decision are those it saw. Bounded reads: a plugin may leave no NUL.
Report AskSim(IPluginContainer& container) {
  IBaseInterface* found = nullptr;
  container.QueryPluginInterface(sibling_ids::kSimClassId, sibling_ids::kSimInterfaceId, &found);
  auto* sim = static_cast<ISIMService*>(found);
  if (sim == nullptr) return {};
  char imsi[24] = {};
  if (!sim->GetIMSI(imsi)) return {Report::Kind::False, {}};
  return {Report::Kind::Text, std::string(imsi, strnlen(imsi, sizeof imsi))};
}

Report AskNetworkInfo(IPluginContainer& container) {
  IBaseInterface* found = nullptr;
  container.QueryPluginInterface(sibling_ids::kNetworkInfoClassId, sibling_ids::kNetworkInfoInterfaceId, &found);
  auto* info = static_cast<INetworkInfo*>(found);
  if (info == nullptr) return {};
  NETWORK_INFO_RECORD record{};
  record.byFlag = 1;
  int first = 0;
  int second = 0;
  if (!info->GetRegisteredNetwork(&first, &record, &second)) return {Report::Kind::False, {}};
  return {Report::Kind::Text,
          std::string(record.szNetworkCode, strnlen(record.szNetworkCode, sizeof record.szNetworkCode))};
}

std::string CodeOf(const std::string& text) { return text.substr(0, kCodeLength); }

struct RoamingReason {
  std::string reason;
  bool fromCodes = false;  // both codes had five characters: a real decision
  bool expected = false;   // the decision those codes call for
  bool explained = true;   // false: the plugins reported nothing to explain it with
};

RoamingReason ExplainRoaming(IPluginContainer& container, const Report& sim, const Report& net) {
  if (!Finds(container, sibling_ids::kSimClassId, sibling_ids::kSimInterfaceId)) return {"no SIM plugin"};
  if (sim.kind == Report::Kind::NotAsked)
    return {"the SIM plugin keeps no journal, so no reason can be shown", false, false, false};
  if (sim.kind == Report::Kind::False) return {"the SIM plugin's GetIMSI answered false"};
  if (!Finds(container, sibling_ids::kNetworkInfoClassId, sibling_ids::kNetworkInfoInterfaceId)) {
    return {"no network-information plugin"};
  }
  if (net.kind == Report::Kind::NotAsked) {
    return {"the network-information plugin keeps no journal, so no reason can be shown", false, false, false};
  }
  if (net.kind == Report::Kind::False) return {"the network-information plugin's GetRegisteredNetwork answered false"};
  // The library reads at most 24 IMSI bytes and 8 code bytes; the simulated plugins never write more.
  if (sim.text.size() < kCodeLength) return {"IMSI shorter than 5 characters"};
  if (net.text.size() < kCodeLength) return {"network code shorter than 5 characters"};
  const std::string home = CodeOf(sim.text);
  const std::string network = CodeOf(net.text);
  if (home == network) return {"same network", true, false};
  if ((home == "23203" && network == "23207") || (home == "23207" && network == "23203")) {
    return {"national roaming pair 23203/23207", true, false};
  }
  return {"different networks", true, true};
}

// The plugin that answers the SIM or the network role (its GetPluginName), null when the
// container finds none: a loaded module may still serve no plugin.
FieldValue AnsweredBy(Context& ctx, const char* role) {
  const bool sim = std::strcmp(role, "sim") == 0;
  const BackendDescriptor* backend = ctx.Backends().ForRole(role);
  if (backend == nullptr ||
      !Finds(ctx.Session().Container(), sim ? sibling_ids::kSimClassId : sibling_ids::kNetworkInfoClassId,
             sim ? sibling_ids::kSimInterfaceId : sibling_ids::kNetworkInfoInterfaceId))
    return nullptr;
  return backend->plugin;
}

}  // namespace

int RunRoaming(Context& ctx) {
  IPluginContainer& container = ctx.Session().Container();
  for (const char* role : {"sim", "netinfo"}) {
    if (const auto absent = ctx.Backends().Absence(role)) {
      ctx.Out().Record({{"home_code", std::string()},
                        {"network_code", std::string()},
                        {"roaming", false},
                        {"reason", NoBackendText(role, *absent)},
                        {"home_backend", AnsweredBy(ctx, "sim")},
                        {"network_backend", AnsweredBy(ctx, "netinfo")}});
      return kExitFalse;
    }
  }
  const std::size_t mark = JournalSize();
  bool roaming = false;
  try {
    roaming = CNetConnectLogic::CheckRoamFromIMSI(&container);
  } catch (const std::exception& e) {
    const bool simThrew = ReportOf(mark, "sim", "GetIMSI", "imsi=").kind == Report::Kind::Threw;
    const bool netThrew = ReportOf(mark, "netinfo", "GetRegisteredNetwork", "code=").kind == Report::Kind::Threw;
    return Threw(ctx.Out(),
                 simThrew   ? "the SIM plugin's GetIMSI"
                 : netThrew ? "the network-information plugin's GetRegisteredNetwork"
                            : "a plugin call",
                 e);
  }
  Report sim = ReportOf(mark, "sim", "GetIMSI", "imsi=");
  Report net = ReportOf(mark, "netinfo", "GetRegisteredNetwork", "code=");
  try {
    if (sim.kind == Report::Kind::NotAsked) sim = AskSim(container);
    if (net.kind == Report::Kind::NotAsked) net = AskNetworkInfo(container);
  } catch (const std::exception&) {
    // The decision stands; only its explanation is lost.
  }
  RoamingReason why = ExplainRoaming(container, sim, net);
  if (why.explained && why.expected != roaming) {
    why.reason += " (yet the library answered " + std::string(roaming ? "roaming" : "not roaming") + ")";
  }
  ctx.Out().Record({{"home_code", CodeOf(sim.text)},
                    {"network_code", CodeOf(net.text)},
                    {"roaming", roaming},
                    {"reason", why.reason},
                    {"home_backend", AnsweredBy(ctx, "sim")},
                    {"network_backend", AnsweredBy(ctx, "netinfo")}});
  // 0: a decision from the two codes (or one we cannot explain); 1: the neutral answer of a failure.
  if (why.fromCodes || !why.explained) return kExitOk;
  ctx.Out().Error("roaming: 'not roaming' is the answer of a failure: " + why.reason, kExitFalse);
  return kExitFalse;
}

}  // namespace netconnect::host
