// The scenario loader on arbitrary bytes: it either returns a scenario or throws
// ScenarioError; any other exception, crash or sanitizer report is a fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/session/scenario_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const netconnect::sim::Scenario scenario = netconnect::host::ParseScenario(text, "fuzz.json");
    // A scenario that loads must name only back-ends the siblings know.
    for (const auto& event : scenario.timeline) {
      if (event.backend != "dialup" && event.backend != "wlan" && event.backend != "ndis") __builtin_trap();
    }
  } catch (const netconnect::host::ScenarioError&) {
  }
  return 0;
}
