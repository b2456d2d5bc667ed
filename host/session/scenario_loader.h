#pragma once
// Reads a scenario for the simulated siblings from JSON text. The format is
// described in docs/scenario-format.md; scenarios/ holds examples.
//
// Contract: the whole text is checked before anything is returned. Unknown keys,
// keys given twice, wrong types and out-of-range values are errors; the message
// names the origin (the file), then "LINE:COLUMN" for text that is not JSON or
// the JSON Pointer of the offending value, then what was expected there (the
// reading itself is json_reader.h's; this file holds the scenario's schema).

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/session/json_reader.h"
#include "platform/siblings/scenario.h"

namespace netconnect::host {

// A scenario that cannot be used; what() is the full message for the user.
using ScenarioError = JsonInputError;

// Parses `text`; `origin` names it in messages (usually the file path). A scenario
// without a "name" takes `defaultName`. Throws ScenarioError.
netconnect::sim::Scenario ParseScenario(std::string_view text, const std::string& origin,
                                        const std::string& defaultName = "");

// The largest scenario file read; a larger one (or a device without end) is refused.
inline constexpr std::size_t kMaxScenarioBytes = std::size_t{64} << 20;

// Reads and parses a file; its name without folder and extension is the default name.
netconnect::sim::Scenario LoadScenarioFile(const std::string& path);

}  // namespace netconnect::host
