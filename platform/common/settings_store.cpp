// CGlobalFunction::GetSetting and SetSetting over the settings database.
#include <string>

#include "platform/common/settings_database.h"
#include "platform/common/settings_location.h"
#include "platform/common/text_copy.h"
#include "platform/common/user_data_directory.h"
#include "plugin/contracts/common_library.h"

namespace {

netconnect::Utf16View Text(const unsigned short* text) {
  return text ? netconnect::Utf16View(text) : netconnect::Utf16View();
}

std::string SettingsFile(const std::string& directory) {
  return directory + (directory.back() == '/' ? "" : "/") + nccommon::kSettingsFileName;
}

}  // namespace

int CGlobalFunction::GetSetting(const unsigned short* first, const unsigned short* second, unsigned short* buffer,
                                int size) {
  const std::string directory = nccommon::UserDataDirectory();
  if (directory.empty()) return 0;
  const auto value = nccommon::ReadSetting(SettingsFile(directory), Text(first), Text(second));
  if (!value) return 0;
  return nccommon::CopyOut(*value, buffer, size);
}

bool CGlobalFunction::SetSetting(const unsigned short* first, const unsigned short* second,
                                 const unsigned short* value) {
  const std::string directory = nccommon::UserDataDirectory();
  if (!nccommon::MakeDirectories(directory)) return false;
  return nccommon::WriteSetting(SettingsFile(directory), Text(first), Text(second), Text(value));
}
