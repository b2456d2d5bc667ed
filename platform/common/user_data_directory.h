#pragma once
// The user data directory as a file-system path.
#include <string>

namespace netconnect::common {

// $NETCONNECT_DATA_DIR when set and not empty; otherwise $XDG_DATA_HOME/netconnect
// when XDG_DATA_HOME is an absolute path (relative ones are ignored, as XDG asks);
// otherwise HOME/.local/share/netconnect, HOME from the environment or, when that is
// unset or empty, from the password database. Empty when no home can be found.
std::string UserDataDirectory();

// `directory` without empty and "." parts, and with each ".." that follows a part
// which does not exist taken back in the text, so creating the result makes no
// folder the path only passes through. A ".." after an existing part stays for the
// system to resolve, as a symbolic link may lead elsewhere. Empty stays empty.
std::string NormaliseDirectory(const std::string& directory);

// The folder that holds `path` ("." for a bare name, "/" for a top-level entry).
std::string DirectoryOf(const std::string& path);

// False, with the reason in `why`, when `file` is too long for the database to open
// or one of its parts too long for a folder name. Checked before any folder is made.
bool FitsDatabasePath(const std::string& file, std::string& why);

// Creates `directory` and its missing parents with mode 0700, each new entry made
// durable in its parent. True when the directory exists afterwards; otherwise
// `why` tells which folder could not be made and the system's reason.
bool MakeDirectories(const std::string& directory, std::string& why);

// fsync of a directory, so entries created in it survive a power cut.
bool SyncDirectory(const std::string& directory);

}  // namespace netconnect::common
