#pragma once
// The user data directory as a file-system path.
#include <string>

namespace netconnect::common {

// $NETCONNECT_DATA_DIR when set and not empty; otherwise $XDG_DATA_HOME/netconnect
// when XDG_DATA_HOME is an absolute path (relative ones are ignored, as XDG asks);
// otherwise HOME/.local/share/netconnect, HOME from the environment or, when that is
// unset or empty, from the password database. Empty when no home can be found.
std::string UserDataDirectory();

// Creates `directory` and its missing parents with mode 0700, each new entry made
// durable in its parent. True when the directory exists afterwards.
bool MakeDirectories(const std::string& directory);

// fsync of a directory, so entries created in it survive a power cut.
bool SyncDirectory(const std::string& directory);

}  // namespace netconnect::common
