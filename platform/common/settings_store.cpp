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

struct SettingsPath {
  std::string directory;  // as the environment gave it
  std::string file;       // empty when refused
  std::string why;
};

SettingsPath Resolve(std::string directory) {
  SettingsPath path{std::move(directory), {}, {}};
  const std::string normal = netconnect::common::NormaliseDirectory(path.directory);
  if (normal.empty()) {
    path.why = "no user data directory: neither NETCONNECT_DATA_DIR, XDG_DATA_HOME nor a home directory is set";
    return path;
  }
  std::string file = normal + (normal.back() == '/' ? "" : "/") + netconnect::common::kSettingsFileName;
  if (netconnect::common::FitsDatabasePath(file, path.why)) path.file = std::move(file);
  return path;
}

// The settings file under the normalised data directory; empty with `why` set when
// there is no directory or the path is longer than the database can open. An absolute
// path without ".." means the same whatever the working directory or the folders that
// exist, so the thread keeps its answer for the next call.
const SettingsPath& SettingsFile() {
  thread_local SettingsPath t_path;
  std::string directory = netconnect::common::UserDataDirectory();
  if (!t_path.directory.empty() && directory == t_path.directory) return t_path;
  SettingsPath path = Resolve(std::move(directory));
  const bool keep =
      !path.directory.empty() && path.directory.front() == '/' && path.directory.find("..") == std::string::npos;
  t_path = std::move(path);
  if (!keep) t_path.directory.clear();
  return t_path;
}

}  // namespace

int CGlobalFunction::GetSetting(const unsigned short* first, const unsigned short* second, unsigned short* buffer,
                                int size) {
  const std::string& file = SettingsFile().file;
  if (file.empty()) {
    // Nothing can have been stored where no database can be.
    t_lastReport = {SettingsOutcome::kMissing, {}};
    return 0;
  }
  // A filling call for the names just sized reads on: the sizing call checked the file.
  thread_local std::string t_sizedFile;
  thread_local netconnect::Utf16String t_sizedFirst;
  thread_local netconnect::Utf16String t_sizedSecond;
  const netconnect::Utf16View firstName = Text(first);
  const netconnect::Utf16View secondName = Text(second);
  const bool paired = buffer != nullptr && !t_sizedFile.empty() && t_sizedFile == file && t_sizedFirst == firstName &&
                      t_sizedSecond == secondName;
  auto read = netconnect::common::ReadSetting(file, firstName, secondName, paired);
  // Only a sizing call that read through the kept connection vouches for the file.
  if (buffer == nullptr && read.report.outcome == SettingsOutcome::kDone) {
    t_sizedFile = file;
    t_sizedFirst = firstName;
    t_sizedSecond = secondName;
  } else {
    t_sizedFile.clear();
  }
  t_lastReport = std::move(read.report);
  if (t_lastReport.outcome != SettingsOutcome::kDone) return 0;
  // With a buffer the answer is still the whole length, so a caller can tell a cut value.
  netconnect::common::CopyOut(read.value, buffer, size);
  return netconnect::common::ClampToInt(read.value.size());
}

bool CGlobalFunction::SetSetting(const unsigned short* first, const unsigned short* second,
                                 const unsigned short* value) {
  const SettingsPath& path = SettingsFile();
  if (path.file.empty()) {
    t_lastReport = {SettingsOutcome::kNotStored, path.why};
    return false;
  }
  const std::string& file = path.file;
  t_lastReport = netconnect::common::WriteSetting(file, Text(first), Text(second), Text(value));
  return t_lastReport.outcome == SettingsOutcome::kDone;
}

namespace netconnect::common {

SettingsReport LastSettingsReport() { return t_lastReport; }

void CloseSettingsConnection() { DropThreadConnection(); }

}  // namespace netconnect::common
