// CGlobalFunction::GetUserDataDirectory.
#include "platform/common/text_copy.h"
#include "platform/common/user_data_directory.h"
#include "plugin/contracts/common_library.h"
#include "plugin/utf16_string.h"

int CGlobalFunction::GetUserDataDirectory(unsigned short* buffer, int size) {
  const netconnect::Utf16String dir = netconnect::FromUtf8(nccommon::UserDataDirectory());
  if (buffer == nullptr) return nccommon::ClampToInt(dir.size());
  // A cut path would name another directory: a directory that does not fit gives an empty text.
  if (size <= 0 || dir.size() >= static_cast<std::size_t>(size)) {
    if (size > 0) buffer[0] = 0;
    return nccommon::ClampToInt(dir.size());
  }
  return nccommon::CopyOut(dir, buffer, size);
}
