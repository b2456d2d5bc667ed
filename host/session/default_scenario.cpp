#include "host/session/default_scenario.h"

#include <stdexcept>

#include "host/session/scenario_loader.h"

namespace netconnect::host {

netconnect::sim::Scenario DefaultScenario() {
  // Parsed once: the text is fixed at build time and a test checks that it loads.
  static const netconnect::sim::Scenario scenario = [] {
    try {
      return ParseScenario(DefaultScenarioText(), "scenarios/default.json (built in)", "default");
    } catch (const ScenarioError& e) {
      throw std::logic_error(e.what());
    }
  }();
  return scenario;
}

}  // namespace netconnect::host
