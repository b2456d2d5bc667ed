// CGlobalFunction::GetSetting and SetSetting over the settings database.
#include <netconnect/contracts/common_library.h>

#include <string>

#include "platform/common/settings_database.h"
#include "platform/common/settings_location.h"
#include "platform/common/text_copy.h"
#include "platform/common/user_data_directory.h"

namespace {

netconnect::Utf16View Text(const unsigned short* text) {
  return text ? netconnect::Utf16View(text) : netconnect::Utf16View();
}

std::string SettingsFile(const std::string& directory) {
  return directory + (directory.back() == '/' ? "" : "/") + netconnect::common::kSettingsFileName;
}

}  // namespace

int CGlobalFunction::GetSetting(const unsigned short* first, const unsigned short* second, unsigned short* buffer,
                                int size) {
  const std::string directory = netconnect::common::UserDataDirectory();
  if (directory.empty()) return 0;
  const auto value = netconnect::common::ReadSetting(SettingsFile(directory), Text(first), Text(second));
  if (!value) return 0;
  return netconnect::common::CopyOut(*value, buffer, size);
}

bool CGlobalFunction::SetSetting(const unsigned short* first, const unsigned short* second,
                                 const unsigned short* value) {
  const std::string directory = netconnect::common::UserDataDirectory();
  if (!netconnect::common::MakeDirectories(directory)) return false;
  return netconnect::common::WriteSetting(SettingsFile(directory), Text(first), Text(second), Text(value));
}
