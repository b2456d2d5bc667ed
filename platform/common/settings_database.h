#pragma once
// The settings table in one SQLite file.
//
// Schema: settings(section BLOB, name BLOB, value BLOB, PRIMARY KEY(section, name)),
// each column the UTF-16 units in little-endian byte order, so every unit sequence
// (unpaired surrogates included) comes back exactly as it was stored.
//
// Calls go through the calling thread's kept connection (settings_connection.h).
#include <netconnect/utf16_string.h>

#include <string>

#include "platform/common/settings_report.h"

namespace netconnect::common {

struct SettingRead {
  SettingsReport report;
  netconnect::Utf16String value;  // when report.outcome is kDone
};

// The stored value. Never creates a file. Where the normal open cannot work (a
// read-only folder or mount, a full disk: a reader must make the log's index file),
// the file is read through a read-only open instead.
// `fileJustChecked`: the caller's previous read checked this file's identity a moment
// ago (a filling call right after its sizing call), so the kept connection is used as
// it is, without looking at the file again.
SettingRead ReadSetting(const std::string& file, netconnect::Utf16View section, netconnect::Utf16View name,
                        bool fileJustChecked = false);

// Stores the value, creating the file when it does not exist. The write is on disk
// (WAL journal, synchronous=FULL) when kDone is answered. A file that is not a sound
// settings database is left exactly as it is, and kDamaged is answered; the whole
// file is checked once per connection and again whenever its size changed.
SettingsReport WriteSetting(const std::string& file, netconnect::Utf16View section, netconnect::Utf16View name,
                            netconnect::Utf16View value);

// Decodes a stored column; false for a byte count no stored text has.
bool FromBytes(const void* data, int size, netconnect::Utf16String& text);

}  // namespace netconnect::common
