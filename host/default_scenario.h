#pragma once
#include "platform/siblings/scenario.h"

namespace nchost {

// The scenario netconnect-host runs when none is given.
ncsim::Scenario DefaultScenario();

}  // namespace nchost
