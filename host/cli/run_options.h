#pragma once
// What the run's options and a command's --type mean, read from the command line;
// each throws UsageError for a value it cannot take.

#include "host/cli/command_line.h"
#include "host/cli/output.h"
#include "host/session/host_session.h"

namespace netconnect::host {

// --plugin, --backend ROLE=PATH (a known role, once each), --trace and --real.
SessionOptions SessionOptionsOf(const Arguments& global);
// --json, -t/--terse and -f/--fields LIST.
OutputOptions OutputOptionsOf(const Arguments& global);
// A connection type: dialup, wlan, ndis, dialup-alt, or a 32-bit number.
int ParseConnectType(const std::string& text);

}  // namespace netconnect::host
