#pragma once
// What the last settings call of the calling thread found, for callers that must tell
// a missing setting from one that could not be read, and say why a write failed
// (the host's `settings` command). CGlobalFunction's own answers stay as they are.
#include <netconnect/export.h>

#include <string>

namespace netconnect::common {

enum class SettingsOutcome {
  kDone,        // the value was read, or stored
  kMissing,     // no such setting (or no database yet)
  kUnreadable,  // the database is there but could not be read
  kDamaged,     // the file is no sound settings database; it was left as it is
  kNotStored,   // the write failed for another reason (directory, disk, lock)
};

struct SettingsReport {
  SettingsOutcome outcome = SettingsOutcome::kMissing;
  std::string reason;  // empty for kDone and kMissing
};

// The report of this thread's last CGlobalFunction::GetSetting or SetSetting.
COMMON_API SettingsReport LastSettingsReport();

// Closes this thread's settings connection now rather than at thread or process exit,
// which folds the write-ahead log back into the database file.
COMMON_API void CloseSettingsConnection();

}  // namespace netconnect::common
