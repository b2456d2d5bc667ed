#pragma once
// settings list and unset: whole rows of the common library's settings file, read and
// removed from the host's side (the library's own interface reads and writes one value).

#include <netconnect/utf16_string.h>

#include <optional>
#include <string>
#include <vector>

namespace netconnect::host {

struct StoredSetting {
  netconnect::Utf16String first;
  netconnect::Utf16String second;
  netconnect::Utf16String value;
};

struct SettingsListing {
  std::vector<StoredSetting> settings;  // ordered by first, then second
  std::string error;                    // empty when the file was read (or is not there yet)
};

// Every setting in `file`, or only those under `first`. No file, or no table yet, is an
// empty list; a file that cannot be read, or is no settings database, is an error.
SettingsListing ListSettings(const std::string& file, const std::optional<netconnect::Utf16String>& first);

enum class UnsetOutcome { kRemoved, kMissing, kFailed };
struct UnsetResult {
  UnsetOutcome outcome = UnsetOutcome::kFailed;
  std::string error;  // for kFailed
};

// Removes the setting named by `first` and `second` from `file`; never creates the file.
UnsetResult UnsetSetting(const std::string& file, netconnect::Utf16View first, netconnect::Utf16View second);

}  // namespace netconnect::host
