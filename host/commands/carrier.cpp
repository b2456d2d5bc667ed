// imsi, roaming and features: the carrier operations the library exports. The
// answers are the library's own; the reasons shown beside them are worked out here
// from what the simulated SIM and network-information plugins journal, or, for other
// plugins, from asking them again.
#include <netconnect/CNetConnectPlugin.h>
#include <netconnect/contracts/siblings.h>
#include <netconnect/logic/CNetConnectLogic.h>

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>

#include "host/cli/feature_switches.h"
#include "host/commands/commands.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::host {

namespace {

constexpr std::size_t kCodeLength = 5;

// What one simulated sibling reported for one call: nothing (not asked, or not a
// simulated plugin), false, an exception, or a text (the IMSI or network code).
struct Report {
  enum class Kind { NotAsked, False, Threw, Text } kind = Kind::NotAsked;
  std::string text;
};

// The report of the first `op` call of `sibling` at or after journal position `from`.
Report ReportOf(std::size_t from, const char* sibling, const char* op, const char* textPrefix) {
  const auto journal = netconnect::sim::World::Instance().Journal();
  for (std::size_t i = from; i < journal.size(); ++i) {
    const auto& call = journal[i];
    if (call.sibling != sibling || call.op != op) continue;
    if (call.result == "throw") return {Report::Kind::Threw, {}};
    const std::string prefix = textPrefix;
    if (call.result.compare(0, prefix.size(), prefix) == 0)
      return {Report::Kind::Text, call.result.substr(prefix.size())};
    return {Report::Kind::False, {}};
  }
  return {};
}

bool Finds(IPluginContainer& container, const char* classId, int interfaceId) {
  IBaseInterface* found = nullptr;
  try {
    container.QueryPluginInterface(classId, interfaceId, &found);
  } catch (const std::exception&) {
    return false;
  }
  return found != nullptr;
}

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

std::size_t JournalSize() { return netconnect::sim::World::Instance().Journal().size(); }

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

// The library lets the plugins' exceptions through: not an answer, so stderr and exit code 4.
int Threw(Output& out, const char* who, const std::exception& e) {
  out.Error(std::string(who) + " threw, and the library lets it through: " + e.what(), kExitError);
  return kExitError;
}

}  // namespace

FeatureSwitches::FeatureSwitches(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (CNetConnectLogic::m_setFuncEnable.insert(name).second) m_inserted.push_back(name);
  }
}

FeatureSwitches::~FeatureSwitches() {
  for (const auto& name : m_inserted) CNetConnectLogic::m_setFuncEnable.erase(name);
}

int RunImsi(Context& ctx) {
  const auto askedLength = ctx.Args().Number("--length");
  const long long length = askedLength.value_or(0);
  if (length < 0 || length > UINT_MAX)
    throw UsageError("--length needs a number from 0 to " + std::to_string(UINT_MAX));
  ctx.Session();  // hands the container to the plugin, which GetIMSINumber reads it from
  if (const auto absent = ctx.Backends().Absence("sim")) {
    std::vector<Field> fields = {{"imsi", std::string()}};
    if (askedLength) fields.push_back({"length", length});
    fields.push_back({"reason", NoBackendText("sim", *absent)});
    ctx.Out().Record(fields);
    return kExitFalse;
  }
  const std::size_t mark = JournalSize();
  std::string imsi;
  try {
    imsi = CNetConnectLogic::GetIMSINumber(static_cast<unsigned int>(length));
  } catch (const std::exception& e) {
    return Threw(ctx.Out(), "the SIM plugin's GetIMSI", e);
  }
  std::vector<Field> fields = {{"imsi", imsi}};
  if (askedLength) fields.push_back({"length", length});
  if (imsi.empty()) {
    const Report sim = ReportOf(mark, "sim", "GetIMSI", "imsi=");
    std::string reason;
    if (CNetConnectPlugin::GetPluginContainer() == nullptr) {
      reason = "no container handed over (is --plugin a copy of the library this host links?)";
    } else if (!Finds(ctx.Session().Container(), sibling_ids::kSimClassId, sibling_ids::kSimInterfaceId)) {
      reason = "no SIM plugin";
    } else if (sim.kind == Report::Kind::False) {
      reason = "the SIM plugin's GetIMSI answered false";
    } else if (sim.kind == Report::Kind::Text && sim.text.empty()) {
      reason = "the SIM holds an empty IMSI";
    } else if (sim.kind == Report::Kind::Text) {
      reason = "the IMSI has " + std::to_string(sim.text.size()) + " characters, fewer than the " +
               std::to_string(length) + " asked for";
    } else {
      reason = "the SIM plugin keeps no journal, so no reason can be shown";
    }
    fields.push_back({"reason", reason});
  }
  ctx.Out().Record(fields);
  if (!imsi.empty()) return kExitOk;
  ctx.Out().Error("imsi: no IMSI: " + std::get<std::string>(fields.back().value), kExitFalse);
  return kExitFalse;
}

int RunRoaming(Context& ctx) {
  IPluginContainer& container = ctx.Session().Container();
  for (const char* role : {"sim", "netinfo"}) {
    if (const auto absent = ctx.Backends().Absence(role)) {
      ctx.Out().Record({{"home_code", std::string()},
                        {"network_code", std::string()},
                        {"roaming", false},
                        {"reason", NoBackendText(role, *absent)}});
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
                    {"reason", why.reason}});
  // 0: a decision from the two codes (or one we cannot explain); 1: the neutral answer of a failure.
  if (why.fromCodes || !why.explained) return kExitOk;
  ctx.Out().Error("roaming: 'not roaming' is the answer of a failure: " + why.reason, kExitFalse);
  return kExitFalse;
}

int RunFeatures(Context& ctx) {
  const auto check = ctx.Args().Value("--check");
  if (check) {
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
  for (const auto& name : CNetConnectLogic::m_setFuncEnable) rows.push_back({name});
  ctx.Out().Table("features", {"name"}, rows);
  return kExitOk;
}

}  // namespace netconnect::host
