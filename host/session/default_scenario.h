#pragma once
#include <string_view>

#include "platform/siblings/scenario.h"

namespace netconnect::host {

// The text of scenarios/default.json, compiled into the binary.
std::string_view DefaultScenarioText();

// The scenario netconnect-host runs when none is given: DefaultScenarioText() parsed.
netconnect::sim::Scenario DefaultScenario();

}  // namespace netconnect::host
