#pragma once
// --real: the real back-ends of backends/ where they can work on this machine, the
// simulated siblings for the rest. A role given with --backend keeps that library.

#include <map>
#include <string>

namespace netconnect::host {

// Adds to `backends` (role -> library) the real back-ends found in `libDir`: the
// network interfaces always, the AT modem's three roles when a modem port is set.
void AddRealBackends(const std::string& libDir, std::map<std::string, std::string>& backends);

}  // namespace netconnect::host
