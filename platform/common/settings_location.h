#pragma once
// Where libCommon keeps the user's data. Header-only so tests and the host can name
// the same places without reaching into the library.

namespace netconnect::common {

// When set and not empty, this is the user data directory, used as it stands
// (tests and the host's tour point it at a temporary folder).
inline constexpr char kDataDirVariable[] = "NETCONNECT_DATA_DIR";

// Otherwise the user data directory is this folder under the XDG data home
// ($XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share).
inline constexpr char kDataFolderName[] = "netconnect";

// The settings database, directly inside the user data directory.
inline constexpr char kSettingsFileName[] = "settings.sqlite3";

}  // namespace netconnect::common
