#pragma once
// The one rule for a library named on the command line (--plugin, --backend): a
// PATH with a slash is used as it stands, a bare name is a file in the current
// folder, never one found on the system's library search path.
#include <string>

namespace netconnect::host {

std::string LibraryPathFromUser(const std::string& path);

}  // namespace netconnect::host
