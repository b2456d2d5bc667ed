#pragma once
// The settings table in one SQLite file.
//
// Schema: settings(section BLOB, name BLOB, value BLOB, PRIMARY KEY(section, name)),
// each column the UTF-16 units in little-endian byte order, so every unit sequence
// (unpaired surrogates included) comes back exactly as it was stored.
//
// Every call opens its own connection and closes it before returning: no connection
// is shared between threads or carried across fork(), and the file named by the
// environment is the one used, call by call.
#include <netconnect/utf16_string.h>

#include <optional>
#include <string>

namespace netconnect::common {

// How long a call waits for another process's write lock before giving up.
inline constexpr int kBusyTimeoutMs = 10000;

// The stored value; nullopt when the file is missing, unreadable or no sound
// settings database, or when the setting is not there. Never creates the file.
std::optional<netconnect::Utf16String> ReadSetting(const std::string& file, netconnect::Utf16View section,
                                                   netconnect::Utf16View name);

// Stores the value, creating the file when it does not exist. The write is on disk
// (WAL journal, synchronous=FULL) when true is answered. A file that is not a sound
// settings database is left exactly as it is, and false is answered.
bool WriteSetting(const std::string& file, netconnect::Utf16View section, netconnect::Utf16View name,
                  netconnect::Utf16View value);

}  // namespace netconnect::common
