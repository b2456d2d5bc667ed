#pragma once
// What --version prints: the host's own version, then what the loaded plugin says of
// itself and the version in the name of the file it came from. serve answers the same.
#include <vector>

#include "host/cli/output.h"
#include "host/session/host_session.h"

namespace netconnect::host {

std::vector<Field> VersionFields(const HostSession& session);

}  // namespace netconnect::host
