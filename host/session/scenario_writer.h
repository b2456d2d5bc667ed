#pragma once
// Writes a scenario as the text scenario_loader.h reads (docs/scenario-format.md): what a
// recording saves, and what loads back into an equal Scenario.
//
// Every back-end, sibling and record is written out whole, defaults included, so a reader
// of the file sees each value; faults and state names only where there are some. The
// timeline holds one event a line, so a long one stays readable and diffable.

#include <ostream>

#include "platform/siblings/scenario.h"

namespace netconnect::host {

// Writes `scenario` to `out`; the stream's state tells whether it was written.
void WriteScenario(const netconnect::sim::Scenario& scenario, std::ostream& out);

}  // namespace netconnect::host
