/*
 * Explains a library answer from the journal of the simulated siblings. JournalSize has to be read
 * before the library call, so that ReportOf skips entries left by earlier calls; Finds tells a
 * missing plugin apart from one that answered.
 */
#include "host/commands/carrier_report.h"

#include <netconnect/contracts/host_container.h>

#include "host/cli/exit_codes.h"
#include "platform/siblings/sim_world.h"

namespace netconnect::host {

std::size_t JournalSize() { return netconnect::sim::World::Instance().Journal().size(); }

Report ReportOf(std::size_t from, const char* sibling, const char* op, const char* textPrefix) {
  const auto journal = netconnect::sim::World::Instance().Journal();
  for (std::size_t i = from; i < journal.size(); ++i) {
    const auto& call = journal[i];
    if (call.sibling != sibling || call.op != op) continue;
    if (call.result == "throw") return {Report::Kind::Threw, {}};
    const std::string prefix = textPrefix;
    // With the prefix "imsi=", a result of "imsi=12345" gives the text "12345", and a bare "imsi="
    // gives an empty Text, which stays distinct from False.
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
  // A query that returns without throwing but leaves the pointer null also counts as not found.
  return found != nullptr;
}

int Threw(Output& out, const char* who, const std::exception& e) {
  out.Error(std::string(who) + " threw, and the library lets it through: " + e.what(), kExitError);
  return kExitError;
}

}  // namespace netconnect::host
