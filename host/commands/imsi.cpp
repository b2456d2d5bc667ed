// imsi: the IMSI as the library reads it from the SIM plugin; when none comes, the reason
// worked out from what the simulated SIM journals.
#include <netconnect/CNetConnectPlugin.h>
#include <netconnect/logic/CNetConnectLogic.h>

#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "host/commands/carrier_report.h"
#include "host/commands/commands.h"

namespace netconnect::host {

namespace {

// Why GetIMSINumber answered no IMSI, from the SIM plugin's calls since `mark`.
std::string NoImsiReason(Context& ctx, std::size_t mark, long long length) {
  const Report sim = ReportOf(mark, "sim", "GetIMSI", "imsi=");
  if (CNetConnectPlugin::GetPluginContainer() == nullptr) {
    return "no container handed over (is --plugin a copy of the library this host links?)";
  }
  if (!Finds(ctx.Session().Container(), sibling_ids::kSimClassId, sibling_ids::kSimInterfaceId)) return "no SIM plugin";
  if (sim.kind == Report::Kind::False) return "the SIM plugin's GetIMSI answered false";
  if (sim.kind == Report::Kind::Text && sim.text.empty()) return "the SIM holds an empty IMSI";
  if (sim.kind == Report::Kind::Text) {
    return "the IMSI has " + std::to_string(sim.text.size()) + " characters, fewer than the " + std::to_string(length) +
           " asked for";
  }
  return "the SIM plugin keeps no journal, so no reason can be shown";
}

}  // namespace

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
  if (imsi.empty()) fields.push_back({"reason", NoImsiReason(ctx, mark, length)});
  ctx.Out().Record(fields);
  if (!imsi.empty()) return kExitOk;
  ctx.Out().Error("imsi: no IMSI: " + std::get<std::string>(fields.back().value), kExitFalse);
  return kExitFalse;
}

}  // namespace netconnect::host
