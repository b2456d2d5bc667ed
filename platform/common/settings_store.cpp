// CGlobalFunction::GetSetting and SetSetting over the settings database.
#include <netconnect/contracts/common_library.h>

#include <string>

#include "platform/common/settings_connection.h"
#include "platform/common/settings_database.h"
#include "platform/common/settings_location.h"
#include "platform/common/settings_report.h"
#include "platform/common/text_copy.h"
#include "platform/common/user_data_directory.h"

namespace {

using netconnect::common::SettingsOutcome;
using netconnect::common::SettingsReport;

thread_local SettingsReport t_lastReport;

netconnect::Utf16View Text(const unsigned short* text) {
  return text ? netconnect::Utf16View(text) : netconnect::Utf16View();
}

// The settings file under the normalised data directory; empty with `why` set when
// there is no directory or the path is longer than the database can open.
std::string SettingsFile(std::string& why) {
  const std::string directory = netconnect::common::NormaliseDirectory(netconnect::common::UserDataDirectory());
  if (directory.empty()) {
    why = "no user data directory: neither NETCONNECT_DATA_DIR, XDG_DATA_HOME nor a home directory is set";
    return {};
  }
  std::string file = directory + (directory.back() == '/' ? "" : "/") + netconnect::common::kSettingsFileName;
  if (!netconnect::common::FitsDatabasePath(file, why)) return {};
  return file;
}

}  // namespace

int CGlobalFunction::GetSetting(const unsigned short* first, const unsigned short* second, unsigned short* buffer,
                                int size) {
  std::string why;
  const std::string file = SettingsFile(why);
  if (file.empty()) {
    // Nothing can have been stored where no database can be.
    t_lastReport = {SettingsOutcome::kMissing, {}};
    return 0;
  }
  auto read = netconnect::common::ReadSetting(file, Text(first), Text(second));
  t_lastReport = std::move(read.report);
  if (t_lastReport.outcome != SettingsOutcome::kDone) return 0;
  // With a buffer the answer is still the whole length, so a caller can tell a cut value.
  netconnect::common::CopyOut(read.value, buffer, size);
  return netconnect::common::ClampToInt(read.value.size());
}

bool CGlobalFunction::SetSetting(const unsigned short* first, const unsigned short* second,
                                 const unsigned short* value) {
  std::string why;
  const std::string file = SettingsFile(why);
  if (file.empty() || !netconnect::common::MakeDirectories(netconnect::common::DirectoryOf(file), why)) {
    t_lastReport = {SettingsOutcome::kNotStored, why};
    return false;
  }
  t_lastReport = netconnect::common::WriteSetting(file, Text(first), Text(second), Text(value));
  return t_lastReport.outcome == SettingsOutcome::kDone;
}

namespace netconnect::common {

SettingsReport LastSettingsReport() { return t_lastReport; }

void CloseSettingsConnection() { DropThreadConnection(); }

}  // namespace netconnect::common
